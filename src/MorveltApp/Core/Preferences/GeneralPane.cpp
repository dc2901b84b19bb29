#include "MorveltApp/Core/Preferences/GeneralPane.h"

#include <algorithm>
#include <map>

#include "LayoutCore/InputSourceID.h"
#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace morvelt::app {

GeneralPane::GeneralPane(Settings settings, std::function<std::vector<layout::LayoutTable>()> layouts,
                         std::function<std::vector<layout::InstalledLayout>()> installed, LoginItemService& login,
                         std::function<void()> onChange)
    : settings_(std::move(settings)),
      layouts_(std::move(layouts)),
      installed_(std::move(installed)),
      login_(login),
      onChange_(std::move(onChange)) {}

std::vector<GeneralPane::LayoutRow> GeneralPane::layoutRows() const {
  std::map<std::string, std::string, std::less<>> names;
  for (const auto& layout : installed_()) names.try_emplace(layout.sourceID, layout.localizedName);
  const auto excluded = settings_.excludedLayouts();
  std::vector<LayoutRow> rows;
  for (const auto& table : layouts_()) {
    const auto& id = table.sourceID();
    const auto name = names.find(id);
    rows.push_back({id, name != names.end() && !name->second.empty() ? name->second : id, !excluded.contains(id)});
  }
  return rows;
}

std::optional<std::string> GeneralPane::unmodelledNote() const {
  std::vector<std::string> names;
  for (const auto& layout : installed_()) {
    if (layout.isEnabled && !layout::InputSourceID::known().contains(layout.sourceID)) {
      names.push_back(layout.localizedName);
    }
  }
  if (names.empty()) return std::nullopt;
  std::sort(names.begin(), names.end());
  std::string joined;
  for (const auto& name : names) {
    if (!joined.empty()) joined += ", ";
    joined += name;
  }
  return l10n::localizedFormat(textDomain, "Installed but not modelled, so left alone: %@", {joined});
}

bool GeneralPane::toggleLayout(const std::string& sourceID, bool on) {
  auto excluded = settings_.excludedLayouts();
  if (on) {
    excluded.erase(sourceID);
  } else {
    const auto tables = layouts_();
    const auto remaining = std::count_if(tables.begin(), tables.end(), [&](const layout::LayoutTable& table) {
      return table.sourceID() != sourceID && !excluded.contains(table.sourceID());
    });
    if (remaining == 0) return true;
    excluded.insert(sourceID);
  }
  settings_.setExcludedLayouts(excluded);
  if (onChange_) onChange_();
  return on;
}

ModuleChoice GeneralPane::toggleModule(ModuleChoice module, bool on) {
  const auto current = settings_.modules();
  if (const auto next = current.toggling(module, on)) settings_.setModules(*next);
  if (onChange_) onChange_();
  return settings_.modules();
}

GeneralPane::Login GeneralPane::login() const {
  const auto state = LoginItem::state(login_);
  Login view{state.isOn(), std::nullopt, false};
  if (state.kind == LoginItem::State::Case::requiresApproval) view.note = state.message();
  return view;
}

GeneralPane::Login GeneralPane::toggleLogin(bool on) {
  const auto state = LoginItem::set(on, login_);
  Login view{state.isOn(), std::nullopt, false};
  if (state.kind == LoginItem::State::Case::failed) {
    // The change did not take: say why, and show the registration as it now stands.
    view.note = state.message();
    view.noteIsFailure = true;
    view.on = LoginItem::state(login_).isOn();
  } else if (state.kind == LoginItem::State::Case::requiresApproval) {
    view.note = state.message();
  }
  if (onChange_) onChange_();
  return view;
}

}  // namespace morvelt::app
