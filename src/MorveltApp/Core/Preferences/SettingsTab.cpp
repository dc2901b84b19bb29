#include "MorveltApp/Core/Preferences/SettingsTab.h"

#include <cstring>

#include <nlohmann/json.hpp>

#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace morvelt::app {

std::string_view rawValue(SettingsTab tab) noexcept {
  switch (tab) {
    case SettingsTab::general: return "general";
    case SettingsTab::shortcuts: return "shortcuts";
    case SettingsTab::clipboard: return "clipboard";
    case SettingsTab::exceptions: return "exceptions";
    case SettingsTab::transforms: return "transforms";
    case SettingsTab::snippets: return "snippets";
  }
  return "general";
}

std::optional<SettingsTab> settingsTab(std::string_view raw) noexcept {
  for (const auto tab : allSettingsTabs) {
    if (rawValue(tab) == raw) return tab;
  }
  return std::nullopt;
}

std::string title(SettingsTab tab) {
  switch (tab) {
    case SettingsTab::general: return l10n::localized(textDomain, "General");
    case SettingsTab::shortcuts: return l10n::localized(textDomain, "Shortcuts");
    case SettingsTab::clipboard: {
      // Looked up under its own key, apart from the other uses of the word; English has no
      // entry for the key, so the key coming back means the English word.
      static constexpr const char* key = "settings.tab.clipboard";
      auto text = l10n::localized(textDomain, key);
      if (text == key) return "Clipboard";
      return text;
    }
    case SettingsTab::exceptions: return l10n::localized(textDomain, "Exceptions");
    case SettingsTab::transforms: return l10n::localized(textDomain, "Transforms");
    case SettingsTab::snippets: return l10n::localized(textDomain, "Snippets");
  }
  return {};
}

std::string_view iconName(SettingsTab tab) noexcept {
  switch (tab) {
    case SettingsTab::general: return "preferences-system";
    case SettingsTab::shortcuts: return "input-keyboard";
    case SettingsTab::clipboard: return "edit-paste";
    case SettingsTab::exceptions: return "action-unavailable";
    case SettingsTab::transforms: return "view-refresh";
    case SettingsTab::snippets: return "insert-text";
  }
  return {};
}

SettingsTab TabMemory::initialTab() const {
  if (fixed_) return *fixed_;
  if (!store_) return SettingsTab::general;
  const auto stored = store_->data(key);
  if (!stored) return SettingsTab::general;
  // The settings file keeps the raw value as a JSON string; a store that holds the bare text
  // is read the same way.
  auto value = nlohmann::json::parse(*stored, nullptr, /*allow_exceptions=*/false);
  std::string raw = *stored;
  if (!value.is_discarded()) {
    if (!value.is_string()) return SettingsTab::general;
    raw = value.get<std::string>();
  }
  return settingsTab(raw).value_or(SettingsTab::general);
}

void TabMemory::remember(SettingsTab tab) const {
  if (fixed_ || !store_) return;
  store_->set(nlohmann::json(std::string(rawValue(tab))).dump(), key);
}

}  // namespace morvelt::app
