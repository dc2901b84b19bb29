// Making the application object and launching it: what exists before launch, the order of the
// start-up steps, and the engine reaching "ready".

#include <gtest/gtest.h>

#include <algorithm>

#include "ShellDesktop.h"

namespace morvelt::app::shelltest {
namespace {

TEST(AppDelegate, AFreshObjectHasMadeNothingAndTouchedNothing) {
  ShellDesktop desktop;
  auto app = desktop.make();
  EXPECT_EQ(app->lastResult(), "starting…");
  EXPECT_EQ(app->level().id, "manual");
  EXPECT_EQ(app->clipboard(), nullptr);
  EXPECT_FALSE(app->corrector());
  EXPECT_EQ(app->tracker().ownBundleID, "com.hollowmarsh.morvelt");
  EXPECT_TRUE(desktop.journal.empty());
  EXPECT_TRUE(desktop.settings->snapshot().empty());
  EXPECT_EQ(desktop.keychain.writeCount(), 0);
  EXPECT_FALSE(std::filesystem::exists(desktop.folder.path() / "data"));
  // The settings model, made on first read, is the same object afterwards; without a stored
  // level it reads balanced.
  EXPECT_EQ(&app->settings(), &app->settings());
  EXPECT_EQ(app->settings().level().id, "balanced");
}

TEST(AppDelegate, LaunchRunsItsStepsInOrder) {
  ShellDesktop desktop;
  desktop.settings->set("true", Settings::Key::onboarding);
  auto app = desktop.make();
  app->applicationDidFinishLaunching();
  const std::vector<std::string> expected{"front",     "wake",    "updater", "statusItem", "icon",
                                          "clipboard", "applier", "hotKeys", "menu"};
  EXPECT_EQ(desktop.journal, expected);
  // The stored level (balanced when none is stored) is in force before anything else.
  EXPECT_EQ(app->level().id, "balanced");
  // The first menu shows the models loaded; the chain runs only after launching returned.
  EXPECT_EQ(desktop.views.status.statusLines.front(), "models loaded · 3 languages");
  EXPECT_FALSE(app->rules());
  // Launching a second time does nothing.
  app->applicationDidFinishLaunching();
  EXPECT_EQ(desktop.journal, expected);
}

TEST(AppDelegate, LaunchReachesReadyWithTheShippedModelsAndThreeLayouts) {
  ShellDesktop desktop;
  auto app = desktop.launch();
  ASSERT_TRUE(app->engineSettled());
  EXPECT_EQ(app->lastResult(), "ready · 3 languages · 3 layouts");
  EXPECT_TRUE(app->corrector());
  EXPECT_TRUE(app->rules());
  EXPECT_EQ(app->rulesLoad(), AppDelegate::SetLoad::loaded);
  EXPECT_EQ(app->profilesLoad(), AppDelegate::SetLoad::loaded);
  EXPECT_TRUE(app->transformLibrary().isLoaded());
  EXPECT_TRUE(app->snippetLibrary().isLoaded());
  EXPECT_TRUE(std::filesystem::exists(desktop.folder.path() / "data" / "Morvelt" / "rules.db"));
  // The status lines the menu showed on the way, in order.
  const auto& lines = desktop.views.status.statusLines;
  EXPECT_EQ(lines.front(), "models loaded · 3 languages");
  EXPECT_EQ(lines.back(), "ready · 3 languages · 3 layouts");
  EXPECT_EQ(desktop.views.status.icon(), StatusSymbol::menubar);
}

TEST(AppDelegate, ShortcutsThatDidNotRegisterAreListedByTheirActionsRawNames) {
  ShellDesktop desktop;
  // Another program holds the undo chord; the user gave convert the correct chord.
  const HotkeyBinding undo = HotkeyID::undoCorrection.defaultBinding();
  desktop.hotkeys.holdElsewhere(undo.keyCode, undo.carbonModifiers);
  desktop.settings->set(R"({"convertAll":{"keyCode":40,"carbonModifiers":6144}})", Settings::Key::hotkeys);
  auto app = desktop.make();
  app->applicationDidFinishLaunching();
  const std::string line = "shortcuts did not register: " + HotkeyID::convertAll.title() +
                           ": This chord is already assigned to: " + HotkeyID::correct.title() + "; " +
                           HotkeyID::undoCorrection.title() + ": The system refused to register it (-9878)";
  EXPECT_EQ(desktop.views.status.statusLines.front(), line);
  // The status line moves on; the menu keeps saying it while the chords are missing.
  ASSERT_TRUE(desktop.settle(app));
  EXPECT_NE(app->lastResult(), line);
  EXPECT_TRUE(findRow(desktop.views.status.menu, line));
  EXPECT_EQ(app->hotkeyCenter()->binding(HotkeyID::correct), HotkeyID::correct.defaultBinding());
}

TEST(AppDelegate, TheFirstRunWindowOpensOnlyForAFreshInstall) {
  struct Case {
    const char* name;
    std::optional<std::pair<std::string_view, std::string>> stored;
    bool shown;
  };
  const Case cases[] = {
      {"fresh", std::nullopt, true},
      {"onboarding completed", std::pair{Settings::Key::onboarding, std::string("true")}, false},
      {"a level from an earlier use", std::pair{Settings::Key::level, std::string("\"eager\"")}, false},
      {"an unreadable earlier setting", std::pair{Settings::Key::hotkeys, std::string("{")}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShellDesktop desktop;
    if (c.stored) desktop.settings->set(c.stored->second, c.stored->first);
    auto app = desktop.make();
    app->applicationDidFinishLaunching();
    EXPECT_EQ(std::ranges::count(desktop.journal, "onboarding"), c.shown ? 1 : 0);
  }
}

}  // namespace
}  // namespace morvelt::app::shelltest
