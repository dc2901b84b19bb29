/*
 * Connects the App Rules window to the services that store profiles and capture rules. A decision
 * is written through a service; then current() computes all rows afresh and rebuild() hands them
 * to the view, so a change that was refused shows the stored state again. shown_ keeps what was
 * last drawn, which lets refreshIfChanged() skip needless redraws. Before assemble() has made the
 * view, rebuild() does nothing. Completions that may come late hold a weak pointer to alive_ and
 * do nothing once it has expired.
 */
#include "MorveltApp/Core/AppRules/AppRulesController.h"

#include <algorithm>

#include "ClipCore/CaptureGate.h"
#include "MorveltApp/Core/AppRules/AppIdentifier.h"
#include "MorveltApp/Core/AppRules/AppRulesList.h"
#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace morvelt::app {

using keytap::AppRuleState;

AppRulesController::AppRulesController(Services services) : services_(std::move(services)) {
  // If two shipped profiles share an identifier, the later one wins.
  for (const auto& profile : services_.shipped) shippedPolicy_[profile.bundleID] = profile.policy;
}

AppRulesController::~AppRulesController() = default;

std::string AppRulesController::title(AppRuleState state) {
  switch (state) {
    case AppRuleState::followGlobal: return l10n::localized(textDomain, "As everywhere");
    case AppRuleState::manual: return l10n::localized(textDomain, "Manual");
    case AppRuleState::hints: return l10n::localized(textDomain, "Hints");
    case AppRuleState::autoApply: return l10n::localized(textDomain, "Auto");
    case AppRuleState::off: return l10n::localized(textDomain, "Off");
  }
  return {};
}

std::string AppRulesController::captureNote() {
  return l10n::localized(textDomain,
                         "The “Keep copied text” rule can be changed only while clipboard history is running.");
}

AppRulesView& AppRulesController::assemble() {
  if (view_) return *view_;
  view_ = makeView(*this);
  // view_ has to be set by now, because rebuild() returns at once without a view.
  rebuild(current());
  return *view_;
}

AppRulesShown AppRulesController::current() const {
  // No value means that the capture rules are not available. The rows are then made with an empty
  // set, and the flag returned beside them tells the view.
  const auto never = services_.neverCapture ? services_.neverCapture() : std::nullopt;
  const std::set<std::string> empty;
  const auto profiles = services_.profiles ? services_.profiles() : keytap::ProfileTable(services_.shipped, {});
  const auto recent = services_.recent ? services_.recent() : std::vector<std::string>{};
  const auto& deny = clip::CaptureGate::defaultDenyList();
  // The installed and name closures, where set, replace the application directory completely. With
  // neither of them, an application counts as not installed and has no name.
  const auto isInstalled = [this](const std::string& id) {
    if (installed) return installed(id);
    return applications && applications->isInstalled(id);
  };
  const auto nameOf = [this](const std::string& id) -> std::optional<std::string> {
    if (name) return name(id);
    if (applications) return applications->name(id);
    return std::nullopt;
  };
  const auto applicationOf = [this](const std::string& id) -> std::optional<InstalledApplication> {
    return applications ? applications->application(id) : std::nullopt;
  };
  AppRulesList::Inputs inputs{
      profiles, services_.shipped,     isInstalled,  recent, added_, never ? *never : empty, deny,
      nameOf,   services_.ownBundleID, applicationOf};
  return {AppRulesList::rows(inputs), never.has_value()};
}

void AppRulesController::rebuild(const AppRulesShown& shown) {
  if (!view_) return;
  view_->rebuild(shown);
  // Stored as the baseline that refreshIfChanged() compares with.
  shown_ = shown;
}

SurfaceStyle AppRulesController::cardStyle() const {
  const auto* traits = services_.traits;
  // Without traits both settings count as off.
  return SurfaceStyle::card(traits != nullptr && traits->reduceTransparency(),
                            traits != nullptr && traits->increaseContrast());
}

void AppRulesController::restyle() {
  if (view_) view_->restyle(cardStyle());
}

void AppRulesController::refreshIfChanged() {
  if (!view_) return;
  auto now = current();
  if (!shown_ || now != *shown_) rebuild(now);
}

void AppRulesController::decide(AppRuleState state, const std::string& bundleID) {
  if (bundleID.empty() || !services_.profiles) return;
  // Read anew rather than kept from the last drawing, so overrides changed elsewhere in the
  // meantime are not written back in their old form.
  auto table = services_.profiles();
  const auto found = shippedPolicy_.find(bundleID);
  const auto shipped = found != shippedPolicy_.end() ? std::optional<keytap::AppPolicyBits>(found->second)
                                                     : std::nullopt;
  // The shipped policy takes part in the choice: the answer is that the state is unavailable, that
  // the user's override goes, or which bits to store as the override. An application without a
  // shipped entry passes no policy.
  const auto change = keytap::AppRules::change(state, shipped);
  if (change.kind == keytap::AppRules::Change::Kind::unavailable) {
    // Nothing is stored, but the redraw puts the row back to the rule that still holds.
    rebuild(current());
    return;
  }
  if (change.kind == keytap::AppRules::Change::Kind::clear) {
    table.clearOverride(bundleID);
  } else {
    table.set(change.bits, bundleID);
  }
  if (services_.setProfiles) services_.setProfiles(std::move(table));
  rebuild(current());
}

void AppRulesController::setCapture(bool captures, const std::string& bundleID) {
  if (bundleID.empty()) return;
  const bool running = services_.neverCapture && services_.neverCapture().has_value();
  // All three must hold before anything is written: history is running, the built-in deny list
  // does not name the application, and there is a writer. Otherwise the last line only redraws the
  // stored rule.
  if (running && !clip::namesApplication(clip::CaptureGate::defaultDenyList(), bundleID) && services_.writeCapture) {
    // The redraw waits for the completion, as the old rule could still be read before that. alive
    // is tested before any member is touched, since the controller may be gone by then.
    services_.writeCapture(captures, bundleID, [this, alive = std::weak_ptr<const char>(alive_)] {
      if (alive.expired()) return;
      rebuild(current());
    });
    return;
  }
  rebuild(current());
}

void AppRulesController::addApplication(const std::function<void(PickCompletion)>& windowPicker) {
  // Both pickers share this completion; no identifier means that nothing was picked, and the list
  // stays as it is.
  const auto completion = [this, alive = std::weak_ptr<const char>(alive_)](std::optional<std::string> id) {
    if (alive.expired() || !id) return;
    add(*id);
  };
  // pickApplication, where set, takes precedence over the window's own picker.
  if (pickApplication) {
    pickApplication(completion);
  } else if (windowPicker) {
    windowPicker(completion);
  }
}

void AppRulesController::add(const std::string& bundleID) {
  if (!AppIdentifier::isSafe(bundleID)) return;
  // A repeated pick is not added twice, and the program's own identifier is not added at all; both
  // still reach the redraw and the scrolling below.
  if (bundleID != services_.ownBundleID && std::find(added_.begin(), added_.end(), bundleID) == added_.end()) {
    added_.push_back(bundleID);
  }
  rebuild(current());
  // Being in added_ does not prove that a row was drawn, so the view scrolls only to an identifier
  // found among the rows shown.
  if (view_ && shown_ && std::any_of(shown_->rows.begin(), shown_->rows.end(), [&](const AppRuleRow& row) {
        return row.bundleID == bundleID;
      })) {
    view_->scrollTo(bundleID);
  }
}

std::optional<AppRulesController::IconData> AppRulesController::cachedIcon(const std::string& bundleID) {
  if (const auto it = icons_.find(bundleID); it != icons_.end()) return it->second;
  std::optional<IconData> data;
  if (icon && AppIdentifier::isSafe(bundleID)) data = icon(bundleID);
  // A look-up without a result is stored too, as an empty value, so the next request for that
  // identifier does not ask again.
  icons_.emplace(bundleID, data);
  return data;
}

}  // namespace morvelt::app
