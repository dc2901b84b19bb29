// The first-run window at the end of start-up on a fresh profile, clipboard history waiting for
// its answer, module choices taking effect at once, and the demonstration through the engine.

#include <gtest/gtest.h>

#include <algorithm>

#include "MorveltApp/Core/Shell/InMemoryAppViews.h"
#include "ShellDesktop.h"

namespace morvelt::app::shelltest {
namespace {

// One desktop serves two launches here. Its settings carry over, which is how the second start
// knows the question was answered, and its counters add up across both.
TEST(FirstRun, AFreshProfileShowsTheWindowOnceAndClipboardHistoryWaitsForItsAnswer) {
  ShellDesktop desktop;
  auto app = desktop.launch();
  ASSERT_NE(app->onboarding(), nullptr);
  EXPECT_EQ(desktop.views.windows.onboardingShown, 1);
  EXPECT_EQ(app->onboarding()->step(), Onboarding::Step::welcomeAndModules);
  EXPECT_EQ(app->onboarding()->modules(), ModuleChoice::both);
  // Nothing of the clipboard runs while the question is open.
  EXPECT_TRUE(app->clipboardAwaitsFirstRun());
  EXPECT_TRUE(desktop.clipboards.empty());
  EXPECT_EQ(findRow(desktop.views.status.menu, "Show History…"), nullptr);

  // Closing the window on its first step already counts as an answer: the untouched choice of both
  // modules stands, so clipboard history starts right away.
  app->onboarding()->window()->close();
  EXPECT_TRUE(app->settings().onboardingCompleted());
  ASSERT_EQ(desktop.clipboards.size(), 1u);
  EXPECT_EQ(desktop.clipboards.front()->starts, 1);
  app->quit();

  // The next start shows nothing and starts clipboard history at once.
  auto again = desktop.launch();
  EXPECT_EQ(again->onboarding(), nullptr);
  // Still 1 because the count covers both launches; a second showing would make it 2.
  EXPECT_EQ(desktop.views.windows.onboardingShown, 1);
  EXPECT_EQ(desktop.clipboards.size(), 2u);
}

TEST(FirstRun, AModuleSwitchedOffThereNeverStarts) {
  ShellDesktop desktop;
  auto app = desktop.launch();
  app->onboarding()->pickModules(ModuleChoice::layout);
  // The choice is stored as soon as it is picked, before any step forward.
  EXPECT_EQ(desktop.settings->data(Settings::Key::modules), "1");
  // Four advances lead from the first step through Done, so adding or removing a step changes how
  // many are needed here.
  app->onboarding()->advance();
  app->onboarding()->advance();
  app->onboarding()->advance();
  app->onboarding()->advance();  // Done
  EXPECT_EQ(app->onboarding()->window(), nullptr);
  EXPECT_TRUE(app->settings().onboardingCompleted());
  EXPECT_FALSE(app->clipboardAwaitsFirstRun());
  EXPECT_EQ(std::ranges::count(desktop.journal, "clipboard"), 0);
  EXPECT_EQ(app->clipboard(), nullptr);
}

TEST(FirstRun, WithoutAWindowToAnswerNothingWaits) {
  ShellDesktop desktop;
  desktop.services.onboarding = nullptr;
  // Declared before the application, which is given a pointer to it, so it is destroyed after the
  // application.
  InMemoryAppViews views;
  auto app = AppDelegate::make(desktop.environment(&views), ProcessValues{"Zyn", nullptr});
  app->applicationDidFinishLaunching();
  EXPECT_NE(app->onboarding(), nullptr);
  EXPECT_EQ(app->onboarding()->window(), nullptr);
  // With no window to close or finish, a wait would never end, so history starts although the
  // question stays open.
  EXPECT_FALSE(app->clipboardAwaitsFirstRun());
  EXPECT_EQ(desktop.clipboards.size(), 1u);
  // Not answered: the window comes at the next start again.
  EXPECT_FALSE(app->settings().onboardingCompleted());
}

TEST(FirstRun, SwitchingClipboardHistoryOffStopsCaptureNow) {
  ShellDesktop desktop;
  // Marked as answered before launch; otherwise history would still be waiting and the list below
  // would be empty.
  desktop.settings->set("true", Settings::Key::onboarding);
  auto app = desktop.launch();
  ASSERT_EQ(desktop.clipboards.size(), 1u);
  auto& general = app->preparedPreferences().general();
  general.toggleModule(ModuleChoice::clipboard, false);
  EXPECT_EQ(desktop.clipboards.front()->stops, 1);
  EXPECT_EQ(app->clipboard(), nullptr);
  // Switching on again makes a second history instead of restarting the stopped one, hence two
  // entries with the live one at the back.
  general.toggleModule(ModuleChoice::clipboard, true);
  ASSERT_EQ(desktop.clipboards.size(), 2u);
  EXPECT_EQ(desktop.clipboards.back()->starts, 1);
  EXPECT_EQ(app->clipboard(), desktop.clipboards.back());
}

TEST(FirstRun, TheDemonstrationIsTheEnginesOwnCorrection) {
  ShellDesktop desktop;
  // Start-up is driven by hand to catch the moment before settle() lets the engine finish loading.
  auto app = desktop.make();
  app->applicationDidFinishLaunching();
  // Before the engine has loaded.
  EXPECT_EQ(app->demoCorrection("ghbdsn"), std::nullopt);
  EXPECT_EQ(app->onboarding()->demo("ghbdsn").text, "the engine is still loading…");
  ASSERT_TRUE(desktop.settle(app));
  // The same keys read on the Ukrainian layout: g is п, h is р, b is и, d is в, s is і, n is т.
  EXPECT_EQ(app->demoCorrection("ghbdsn"), "привіт");
  EXPECT_EQ(app->onboarding()->demo("ghbdsn"),
            (OnboardingWindowController::DemoLine{"привіт", OnboardingWindowController::DemoLine::Tone::primary}));
  // With the engine loaded, a word that needs no correction gets its own text, distinct from the
  // loading one.
  EXPECT_EQ(app->onboarding()->demo("hello").text, "— nothing to change yet");
}

}  // namespace
}  // namespace morvelt::app::shelltest
