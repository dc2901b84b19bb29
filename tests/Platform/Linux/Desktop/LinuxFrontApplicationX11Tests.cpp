// The application in front on an X server where the window manager names no active window:
// none at all (a bare server, `WindowManagerKind::none`), or one that names None while the
// keyboard's focus is in a window (as metacity does while a second master keyboard's focus
// moves). The window with the core keyboard's focus is in front then, and follows it.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "Platform/Linux/Desktop/LinuxFrontApplication.h"
#include "support/Eventually.h"
#include "support/Process.h"
#include "support/TestDesktop.h"

namespace morvelt::linux_desktop {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
using testing::TestDesktop;

class LinuxFrontApplicationX11 : public ::testing::Test {
 protected:
  void start(testing::WindowManagerKind kind) {
    testing::TestDesktopOptions options;
    options.useWindowManager(kind);
    auto started = TestDesktop::start(options);
    ASSERT_TRUE(started) << started.error();
    desktop_ = std::move(started.value());
    for (const char* title : {"first", "second"}) {
      auto xterm = desktop_->launch({"xterm", "-T", title});
      ASSERT_TRUE(xterm) << xterm.error();
      terminals_.push_back(xterm.value());
      std::string window;
      ASSERT_TRUE(eventually(
          [&] {
            const auto found = desktop_->xdotool({"search", "--onlyvisible", "--pid", std::to_string(xterm->pid)});
            window = found.output.substr(0, found.output.find('\n'));
            return !window.empty();
          },
          20s, 20ms));
      windows_.push_back(window);
    }
  }
  bool focus(std::size_t k) { return desktop_->xdotool({"windowfocus", "--sync", windows_[k]}).exitStatus == 0; }
  void TearDown() override {
    for (auto& t : terminals_) testing::terminate(t);
  }

  std::unique_ptr<TestDesktop> desktop_;
  std::vector<testing::ProcessRecord> terminals_;
  std::vector<std::string> windows_;
};

TEST_F(LinuxFrontApplicationX11, WithoutAWindowManagerTheFocusedWindowIsInFront) {
  start(testing::WindowManagerKind::none);
  LinuxFrontApplication front(LinuxFrontApplication::Options{desktop_->display(), {}, 150'000'000});
  for (const std::size_t k : {0u, 1u, 0u}) {
    ASSERT_TRUE(focus(k));
    EXPECT_TRUE(eventually([&] { return front.frontmostPID() == terminals_[k].pid; }, 5s)) << k;
    const auto app = front.frontmost();
    ASSERT_TRUE(app);
    EXPECT_EQ(app->bundleID, "XTerm");
  }
}

TEST_F(LinuxFrontApplicationX11, AWindowManagerThatNamesNoWindowLeavesTheFocusedOneInFront) {
  start(testing::WindowManagerKind::openbox);
  LinuxFrontApplication front(LinuxFrontApplication::Options{desktop_->display(), {}, 150'000'000});
  ASSERT_TRUE(focus(1));
  ASSERT_TRUE(eventually([&] { return front.frontmostPID() == terminals_[1].pid; }, 5s));
  std::atomic<int> emptied{0};  // told on the watcher's thread
  auto registration = front.observeActivations([&](const auto& app) {
    if (!app) ++emptied;
  });
  ASSERT_EQ(testing::runProgram("/usr/bin/xprop",
                                {"-root", "-f", "_NET_ACTIVE_WINDOW", "32c", "-set", "_NET_ACTIVE_WINDOW", "0"},
                                desktop_->environment(), 10s)
                .exitStatus,
            0);
  // Watched for longer than an active window may pass through None on a switch.
  EXPECT_FALSE(eventually([&] { return front.frontmostPID() != terminals_[1].pid; }, 600ms));
  EXPECT_EQ(emptied.load(), 0) << "nothing was in front for a while";
  // The focus moves on, the window manager still naming none: the front follows it.
  ASSERT_TRUE(focus(0));
  EXPECT_TRUE(eventually([&] { return front.frontmostPID() == terminals_[0].pid; }, 5s));
  EXPECT_EQ(emptied.load(), 0);
}

// A window of the desktop's own (a dock: a panel, a tray) may take the focus when clicked; it is
// in front then, but said to be the desktop's, so nobody takes it for an application.
TEST_F(LinuxFrontApplicationX11, ADockInFrontIsToldAsPartOfTheDesktop) {
  start(testing::WindowManagerKind::none);
  ASSERT_EQ(testing::runProgram("/usr/bin/xprop",
                                {"-id", windows_[1], "-f", "_NET_WM_WINDOW_TYPE", "32a", "-set", "_NET_WM_WINDOW_TYPE",
                                 "_NET_WM_WINDOW_TYPE_DOCK"},
                                desktop_->environment(), 10s)
                .exitStatus,
            0);
  LinuxFrontApplication front(LinuxFrontApplication::Options{desktop_->display(), {}, 150'000'000});
  for (const std::size_t k : {0u, 1u}) {
    ASSERT_TRUE(focus(k));
    ASSERT_TRUE(eventually([&] { return front.frontmostPID() == terminals_[k].pid; }, 5s)) << k;
    const auto app = front.frontmost();
    ASSERT_TRUE(app);
    EXPECT_EQ(app->desktopPart, k == 1) << k;
  }
}

// With no application window in front a window manager gives the keyboard's focus to a window
// of its own (xfwm4 does): that is no application, and the menu must not offer
// "Correct in “Xfwm4”". Nor once the last application's window is closed.
TEST_F(LinuxFrontApplicationX11, AWindowManagersOwnWindowIsNoApplication) {
  testing::TestDesktopOptions options;
  options.useWindowManager(testing::WindowManagerKind::xfwm4);
  options.sessionBus = true;  // xfwm4 reads its settings over the session bus
  auto started = TestDesktop::start(options);
  ASSERT_TRUE(started) << started.error();
  desktop_ = std::move(started.value());
  LinuxFrontApplication front(LinuxFrontApplication::Options{desktop_->display(), {}, 150'000'000});
  const auto named = [&] { return front.frontmost().value_or(RunningApplication{}).name; };
  EXPECT_FALSE(eventually([&] { return front.frontmost().has_value(); }, 600ms)) << named();
  auto xterm = desktop_->launch({"xterm", "-T", "first"});
  ASSERT_TRUE(xterm) << xterm.error();
  terminals_.push_back(xterm.value());
  ASSERT_TRUE(eventually([&] { return front.frontmostPID() == xterm->pid; }, 20s)) << named();
  testing::terminate(terminals_.back());
  terminals_.clear();
  EXPECT_TRUE(eventually([&] { return !front.frontmost().has_value(); }, 5s)) << named();
  EXPECT_FALSE(eventually([&] { return front.frontmost().has_value(); }, 600ms)) << named();
}

}  // namespace
}  // namespace morvelt::linux_desktop
