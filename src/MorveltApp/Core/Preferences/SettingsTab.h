#pragma once
// The six tabs of the settings window, in their order, and where the open tab is remembered.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "MorveltApp/Core/Settings/SettingsStore.h"

namespace morvelt::app {

enum class SettingsTab : std::uint8_t { general, shortcuts, clipboard, exceptions, transforms, snippets };

inline constexpr std::array<SettingsTab, 6> allSettingsTabs{SettingsTab::general,    SettingsTab::shortcuts,
                                                            SettingsTab::clipboard,  SettingsTab::exceptions,
                                                            SettingsTab::transforms, SettingsTab::snippets};

// "general", "shortcuts", "clipboard", "exceptions", "transforms", "snippets".
std::string_view rawValue(SettingsTab tab) noexcept;
// Exactly one of the raw values (case-sensitive, nothing trimmed); nothing otherwise.
std::optional<SettingsTab> settingsTab(std::string_view raw) noexcept;
// The tab's title in the current language.
std::string title(SettingsTab tab);
// The freedesktop icon name of the tab's image.
std::string_view iconName(SettingsTab tab) noexcept;

// Where the open tab is remembered: the settings key "settings.tab.v1" (the tab's raw value as
// a plain string), or nowhere, when the window always opens on one fixed tab.
class TabMemory {
 public:
  static constexpr std::string_view key = "settings.tab.v1";

  static TabMemory remembered(std::shared_ptr<SettingsStore> store) { return TabMemory(std::move(store), {}); }
  static TabMemory fixed(SettingsTab tab) { return TabMemory(nullptr, tab); }

  // The remembered tab, or General when nothing readable is stored; the fixed tab.
  [[nodiscard]] SettingsTab initialTab() const;
  // Stores the tab's raw value; a fixed memory stores nothing.
  void remember(SettingsTab tab) const;
  [[nodiscard]] bool isFixed() const noexcept { return fixed_.has_value(); }

 private:
  TabMemory(std::shared_ptr<SettingsStore> store, std::optional<SettingsTab> fixed)
      : store_(std::move(store)), fixed_(fixed) {}

  std::shared_ptr<SettingsStore> store_;
  std::optional<SettingsTab> fixed_;
};

}  // namespace morvelt::app
