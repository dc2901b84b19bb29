// The status icon: the state's symbol, and the check mark after an applied correction.

#include <gtest/gtest.h>

#include "ShellDesktop.h"

namespace morvelt::app::shelltest {
namespace {

using keytap::MenubarState;

TEST(StatusIcon, EachStateHasItsSymbolAndTheFlashLightsOnlyActive) {
  struct Case {
    MenubarState state;
    bool lit;
    StatusSymbol symbol;
  };
  const Case cases[] = {
      {MenubarState::active(), false, StatusSymbol::menubar},
      {MenubarState::active(), true, StatusSymbol::checkmark},
      {MenubarState::pausedByUser(), false, StatusSymbol::pauseCircle},
      {MenubarState::pausedByUser(), true, StatusSymbol::pauseCircle},
      {MenubarState::notReady(), true, StatusSymbol::exclamationTriangle},
      {MenubarState::pausedBySystem(std::nullopt), false, StatusSymbol::lockFill},
      {MenubarState::pausedBySystem("KeePassXC"), true, StatusSymbol::lockFill},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.state.symbolName()) + (c.lit ? " lit" : ""));
    EXPECT_EQ(AppDelegate::symbolFor(c.state, c.lit), c.symbol);
  }
}

TEST(StatusIcon, FollowsTheApplicationsState) {
  ShellDesktop desktop;
  desktop.secure.set(true, SecureInputHolder{5, ""});
  auto app = desktop.make();
  app->applicationDidFinishLaunching();
  EXPECT_EQ(desktop.views.status.icons.front(), StatusSymbol::exclamationTriangle);
  EXPECT_EQ(desktop.views.status.fallback, "Mv");
  // Secure input comes before the engine's readiness.
  desktop.loop.advance(AppDelegate::secureInputPoll);
  EXPECT_EQ(desktop.views.status.icon(), StatusSymbol::lockFill);
  desktop.secure.set(false);
  desktop.loop.advance(AppDelegate::secureInputPoll);
  ASSERT_TRUE(desktop.settle(app));
  EXPECT_EQ(desktop.views.status.icon(), StatusSymbol::menubar);
}

TEST(StatusIcon, TheCheckMarkLastsSevenTenthsOfASecondAfterTheLastCorrection) {
  ShellDesktop desktop;
  auto app = desktop.launch();
  app->flashCorrection();
  EXPECT_EQ(desktop.views.status.icon(), StatusSymbol::checkmark);
  desktop.loop.advance(std::chrono::milliseconds(300));
  app->flashCorrection();
  // The first flash's timer is gone: at 0.7 s after the first the mark still shows.
  desktop.loop.advance(std::chrono::milliseconds(400));
  EXPECT_EQ(desktop.views.status.icon(), StatusSymbol::checkmark);
  desktop.loop.advance(std::chrono::milliseconds(299));
  EXPECT_EQ(desktop.views.status.icon(), StatusSymbol::checkmark);
  desktop.loop.advance(std::chrono::milliseconds(1));
  EXPECT_EQ(desktop.views.status.icon(), StatusSymbol::menubar);

  // While paused the flash is kept but the pause shows.
  app->pauseIndefinitely();
  app->flashCorrection();
  EXPECT_EQ(desktop.views.status.icon(), StatusSymbol::pauseCircle);
}

}  // namespace
}  // namespace morvelt::app::shelltest
