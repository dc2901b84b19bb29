#pragma once
// The program's windows built from their real controllers over in-memory services: settings
// kept in memory, the inert login item, sample libraries and rules. What the screen pictures and
// the accessibility check build; nothing here reaches the user's files or the desktop.

#include <memory>

#include "KeyTapCore/ProfileTable.h"
#include "LayoutCore/ExceptionIndex.h"
#include "MorveltApp/Core/AppRules/AppRulesController.h"
#include "MorveltApp/Core/Preferences/PreferencesWindowController.h"
#include "MorveltApp/Core/Settings/InMemorySettings.h"
#include "MorveltApp/Core/Settings/Settings.h"
#include "MorveltApp/Ui/AppRules/AppRulesWindow.h"
#include "MorveltApp/Ui/Screens/InertLoginItem.h"
#include "MorveltApp/Ui/Screens/OffscreenStage.h"
#include "MorveltApp/Ui/Settings/ChordRecorder.h"
#include "MorveltApp/Ui/Settings/PreferencesWindow.h"

namespace morvelt::ui {

// The chord fields of the Shortcuts tab as the application builds them.
[[nodiscard]] ChordRecorderFactory screenChordRecorders();

// A settings window opened on one tab. Empty: every setting at its default, no layouts,
// libraries or rules (as on a first start); with content: the sample layouts, rules, chains,
// snippets and clipboard figures.
class SettingsScene {
 public:
  SettingsScene(ScreenLanguage language, bool withContent, app::SettingsTab tab);
  ~SettingsScene();
  SettingsScene(const SettingsScene&) = delete;
  SettingsScene& operator=(const SettingsScene&) = delete;

  // The window, built on first use (not shown).
  PreferencesWindow& window();
  [[nodiscard]] app::PreferencesWindowController& controller() noexcept { return *controller_; }

 private:
  std::shared_ptr<app::InMemorySettings> store_;
  InertLoginItem login_;
  layout::ExceptionIndex exceptions_;
  std::unique_ptr<app::PreferencesWindowController> controller_;
};

// The App Rules window over the sample rules, recent applications and clipboard rules.
class AppRulesScene {
 public:
  explicit AppRulesScene(ScreenLanguage language);
  ~AppRulesScene();
  AppRulesScene(const AppRulesScene&) = delete;
  AppRulesScene& operator=(const AppRulesScene&) = delete;

  // The window with its rows (not shown).
  AppRulesWindow& window();

 private:
  keytap::ProfileTable table_;
  std::unique_ptr<app::AppRulesController> controller_;
};

}  // namespace morvelt::ui
