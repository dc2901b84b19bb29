// What a window in front is to the user, from the facts the X server gives of it.

#include <gtest/gtest.h>

#include "Platform/Linux/Desktop/FrontWindow.h"

namespace morvelt::linux_desktop {
namespace {

using Kind = FrontWindow::Kind;

TEST(FrontWindow, AWindowManagersOwnOrUnmanagedWindowIsNoApplication) {
  struct Case {
    const char* name;
    FrontWindow::Facts facts;
    Kind kind;
  };
  // Facts: window manager runs, managed, the window manager's own, desktop type.
  const Case cases[] = {
      {"an application's window", {true, true, false, false}, Kind::application},
      // With no application window in front, the window manager gives the focus to a window of
      // its own (the check window, or another of its process): no "Correct in “Xfwm4”".
      {"the window manager's check window", {true, false, true, false}, Kind::none},
      {"a window of the window manager's process it named active", {true, true, true, false}, Kind::none},
      {"a window nobody manages while a window manager runs", {true, false, false, false}, Kind::none},
      {"a panel", {true, true, false, true}, Kind::desktopPart},
      {"an unmanaged desktop-type window", {true, false, false, true}, Kind::none},
      // A bare X server: no window carries WM_STATE, the top-level window with the focus is in front.
      {"a top-level window on a bare server", {false, false, false, false}, Kind::application},
      {"a dock on a bare server", {false, false, false, true}, Kind::desktopPart},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FrontWindow::of(c.facts), c.kind) << c.name;
  }
}

}  // namespace
}  // namespace morvelt::linux_desktop
