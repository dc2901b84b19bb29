// Following the front application and wake from sleep, and what is published for the keyboard
// tap thread.

#include <gtest/gtest.h>

#include "ShellDesktop.h"

namespace morvelt::app::shelltest {
namespace {

RunningApplication application(const char* id, std::int32_t pid) { return {std::string(id), pid, id}; }

TEST(FrontTracking, EveryActivationPublishesTheFrontApplicationAndMovesTheGeneration) {
  ShellDesktop desktop;
  desktop.front.activate(application("org.gnome.TextEditor", 100));
  auto app = desktop.launch();
  // Launch takes the front application without a new generation; its bundle identifier is
  // there for the live tap at once (the words typed in it are scoped by it: a never-correct
  // rule for it must hold before it is ever activated again).
  EXPECT_EQ(app->tracker().current, "org.gnome.TextEditor");
  EXPECT_EQ(app->scopeTable()->bundleID(100), "org.gnome.TextEditor");
  EXPECT_EQ(app->recentApps().ids(), std::vector<std::string>{"org.gnome.TextEditor"});
  const auto before = app->frontmostSlot()->state().generation;

  desktop.front.activate(application("org.keepassxc.KeePassXC", 200));
  desktop.loop.runPending();
  auto state = app->frontmostSlot()->state();
  EXPECT_EQ(state.pid, 200);
  EXPECT_TRUE(state.policy.contains(keytap::AppPolicyBits::excluded));
  EXPECT_EQ(state.generation, before + 1);
  EXPECT_EQ(app->inputSourceSlots()->identifier(state.sourceSlot), kUS);
  EXPECT_EQ(desktop.views.status.icon(), StatusSymbol::pauseCircle);

  // The application's own window: the tracked application stays, the generation still moves.
  desktop.front.activate(application("com.hollowmarsh.morvelt", 300));
  desktop.loop.runPending();
  state = app->frontmostSlot()->state();
  EXPECT_EQ(state.pid, 200);
  EXPECT_EQ(state.generation, before + 2);
  EXPECT_EQ(app->recentApps().ids(), (std::vector<std::string>{"org.keepassxc.KeePassXC", "org.gnome.TextEditor"}));

  // A window of the desktop's own (a tray the user clicked) is in front, but no application to
  // offer among those used lately.
  desktop.front.activate(RunningApplication{std::string("trayer"), 250, "trayer", true});
  desktop.loop.runPending();
  EXPECT_EQ(app->recentApps().ids(), (std::vector<std::string>{"org.keepassxc.KeePassXC", "org.gnome.TextEditor"}));

  // No application at all: nothing tracked, process id -1.
  desktop.front.activate(std::nullopt);
  desktop.loop.runPending();
  state = app->frontmostSlot()->state();
  EXPECT_EQ(state.pid, -1);
  EXPECT_FALSE(app->tracker().current);
  EXPECT_EQ(state.generation, before + 4);
  EXPECT_EQ(desktop.views.status.icon(), StatusSymbol::menubar);

  // A menu rebuild republishes a pause without moving the generation.
  app->pauseIndefinitely();
  EXPECT_TRUE(app->frontmostSlot()->state().paused);
  EXPECT_EQ(app->frontmostSlot()->state().generation, before + 4);
}

TEST(FrontTracking, WakeAndTheTwoSecondPollKeepTheSecureInputNoticeCurrent) {
  ShellDesktop desktop;
  auto app = desktop.launch();
  desktop.secure.set(true, SecureInputHolder{9, "Terminal"});
  // Nothing polls before the timer...
  desktop.loop.runPending();
  EXPECT_FALSE(app->secureHolder());
  // ...unless the computer wakes.
  const auto rebuilds = desktop.views.status.menus.size();
  desktop.wake.wake();
  desktop.loop.runPending();
  EXPECT_EQ(app->secureHolder(), "Terminal");
  EXPECT_GT(desktop.views.status.menus.size(), rebuilds);
  desktop.secure.set(false);
  desktop.loop.advance(std::chrono::milliseconds(1999));
  EXPECT_TRUE(app->secureHolder());
  desktop.loop.advance(std::chrono::milliseconds(1));
  EXPECT_FALSE(app->secureHolder());
  EXPECT_EQ(desktop.views.status.icon(), StatusSymbol::menubar);
}

TEST(FrontTracking, NoticesAfterTheApplicationIsGoneDoNothing) {
  ShellDesktop desktop;
  auto app = desktop.launch();
  std::weak_ptr<AppDelegate> gone = app;
  app.reset();
  EXPECT_TRUE(gone.expired());
  desktop.front.activate(application("org.gnome.TextEditor", 100));
  desktop.wake.wake();
  desktop.loop.advance(std::chrono::seconds(5));
  SUCCEED();
}

}  // namespace
}  // namespace morvelt::app::shelltest
