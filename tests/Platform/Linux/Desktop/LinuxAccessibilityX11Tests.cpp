// Accessibility over AT-SPI, the front application and secure input on a headless desktop
// with a Qt window.

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Linux/Atspi/AtspiFocusWatcher.h"
#include "Platform/Linux/Atspi/LinuxAccessibilityReader.h"
#include "Platform/Linux/Desktop/LinuxAccessibilityStatus.h"
#include "Platform/Linux/Desktop/LinuxFrontApplication.h"
#include "Platform/Linux/Desktop/LinuxInputPermissions.h"
#include "Platform/Linux/Desktop/LinuxKeyEventPoster.h"
#include "Platform/Linux/Desktop/LinuxSecureInput.h"
#include "support/Eventually.h"
#include "support/Process.h"
#include "support/TestDesktop.h"
#include "support/TestWindowProcess.h"

namespace morvelt::linux_desktop {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
using testing::TestDesktop;
using testing::TestDesktopOptions;
using testing::TestWindowProcess;

// How long a read may take, in seconds: these tests check what is read, not how fast, and a
// loaded machine answers late. The time-outs themselves are checked with short budgets.
constexpr float kReadBudget = 5.0f;

// The value, or a failure that names the error.
template <class T>
T valueOf(const AXResult<T>& r) {
  if (!r) {
    ADD_FAILURE() << "accessibility error " << static_cast<int>(r.error());
    return T{};
  }
  return r.value();
}

class LinuxAccessibilityX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    TestDesktopOptions options;
    options.layouts = {"us"};
    options.windowManager = true;
    options.accessibility = true;
    options.exportEnvironment = true;  // the bus classes read the session's variables
    auto started = TestDesktop::start(options);
    ASSERT_TRUE(started) << started.error();
    desktop_ = std::move(started.value());
    auto window = TestWindowProcess::start(desktop_->environment(), {"plain", "secret=password"});
    ASSERT_TRUE(window) << window.error();
    window_ = std::move(window.value());
    bus_ = atspi::AtspiBus::connect();
    ASSERT_TRUE(bus_);
  }
  void TearDown() override {
    window_.reset();
    bus_.reset();
  }
  // The focused element, once the bus knows of one: on a busy desktop an application tells the
  // bus of its focused field some time after it shows it.
  static AXResult<AXElement> focusedElement(atspi::LinuxAccessibilityReader& reader) {
    AXResult<AXElement> element = fail(AXError::noValue);
    (void)eventually(
        [&] {
          element = reader.focusedElement(std::nullopt, kReadBudget);
          return static_cast<bool>(element);
        },
        10s);
    return element;
  }

  std::unique_ptr<TestDesktop> desktop_;
  std::unique_ptr<TestWindowProcess> window_;
  std::shared_ptr<atspi::AtspiBus> bus_;
};

TEST_F(LinuxAccessibilityX11, ReadsTheFocusedFieldInUTF16Units) {
  LinuxFrontApplication front(LinuxFrontApplication::Options{desktop_->display(), {}, 150'000'000});
  atspi::LinuxAccessibilityReader reader(
      {bus_, nullptr, [&] { return std::optional<std::int32_t>(front.frontmostPID()); }});
  ASSERT_TRUE(reader.isProcessTrusted());
  ASSERT_EQ(desktop_->xdotool({"type", "--delay", "5", "ab"}).exitStatus, 0);
  ASSERT_TRUE(window_->waitForText("plain", "ab", 10s));
  // A character outside the Basic Multilingual Plane counts two UTF-16 units. (Typed with our
  // poster: xdotool remaps a key for it without waiting for the window to read the mapping.)
  LinuxKeyEventPoster::Options posterOptions;
  posterOptions.display = desktop_->display();
  LinuxKeyEventPoster poster(posterOptions);
  auto source = poster.createSource(0);
  ASSERT_TRUE(source);
  ASSERT_TRUE(source->post(SyntheticKeyEvent{SyntheticKeyEvent::Kind::keyDown, 0, 0, "😀c", 0}, EventTapLocation::hid));
  ASSERT_TRUE(window_->waitForText("plain", "ab😀c", 10s));

  auto element = reader.focusedElement(std::nullopt, kReadBudget);
  ASSERT_TRUE(element) << static_cast<int>(element.error());
  EXPECT_EQ(valueOf(reader.pid(element.value())), window_->pid());
  EXPECT_EQ(valueOf(reader.focusedApplicationPID(kReadBudget)), window_->pid());
  EXPECT_EQ(valueOf(reader.role(element.value(), kReadBudget)), "AXTextField");
  EXPECT_EQ(valueOf(reader.selectedRange(element.value(), kReadBudget)), (AXRange{5, 0}));
  EXPECT_EQ(valueOf(reader.selectedText(element.value(), kReadBudget)), "");
  EXPECT_EQ(valueOf(reader.stringForRange(element.value(), AXRange{1, 3}, kReadBudget)), "b😀");
  // The caret and the units before it at once; none read when fewer stand there.
  EXPECT_EQ(valueOf(reader.selectionAndTextBefore(element.value(), 3, kReadBudget)), (AXCaretText{{5, 0}, "😀c"}));
  EXPECT_EQ(valueOf(reader.selectionAndTextBefore(element.value(), 6, kReadBudget)),
            (AXCaretText{{5, 0}, std::nullopt}));
  // Per application, with that application's process.
  EXPECT_EQ(valueOf(reader.focusedElement(window_->pid(), kReadBudget)), element.value());

  // Shift and Left select backwards from the caret.
  ASSERT_EQ(desktop_->xdotool({"key", "shift+Left", "shift+Left"}).exitStatus, 0);
  ASSERT_TRUE(eventually([&] { return valueOf(reader.selectedRange(element.value(), kReadBudget)) == AXRange{2, 3}; }));
  EXPECT_EQ(valueOf(reader.selectedText(element.value(), kReadBudget)), "😀c");
  EXPECT_EQ(valueOf(reader.selectionAndTextBefore(element.value(), 1, kReadBudget)),
            (AXCaretText{{2, 3}, std::nullopt}));
}

// A Qt 5 editor in the background keeps its current tab's focused state; the keyboard's focus is
// in the active window, and so is the focused element, even when the focus watcher first found
// the editor's.
TEST_F(LinuxAccessibilityX11, TheFocusedElementIsTheActiveWindowsNotABackgroundApplicationsState) {
  window_.reset();
  LinuxFrontApplication front(LinuxFrontApplication::Options{desktop_->display(), {}, 150'000'000});
  auto editor = desktop_->launch({"/usr/bin/featherpad"});
  ASSERT_TRUE(editor) << editor.error();
  ASSERT_TRUE(eventually([&] { return front.frontmostPID() == editor.value().pid; }, 30s));
  auto window = TestWindowProcess::start(desktop_->environment(), {"plain"});
  ASSERT_TRUE(window) << window.error();
  window_ = std::move(window.value());
  ASSERT_TRUE(eventually([&] { return front.frontmostPID() == window_->pid(); }));
  auto watcher = atspi::AtspiFocusWatcher::start(bus_);
  ASSERT_TRUE(watcher);
  ASSERT_TRUE(eventually([&] { return watcher->current().has_value(); }));
  EXPECT_EQ(watcher->current()->pid, editor.value().pid) << "the editor registered first, with a focused tab";

  atspi::LinuxAccessibilityReader reader(
      {bus_, watcher, [&] { return std::optional<std::int32_t>(front.frontmostPID()); }});
  auto element = reader.focusedElement(std::nullopt, kReadBudget);
  ASSERT_TRUE(element) << static_cast<int>(element.error());
  EXPECT_EQ(valueOf(reader.pid(element.value())), window_->pid());
  EXPECT_EQ(valueOf(reader.role(element.value(), kReadBudget)), "AXTextField");
  // Asked for by its process, the editor still names its own.
  auto editors = reader.focusedElement(editor.value().pid, kReadBudget);
  ASSERT_TRUE(editors) << static_cast<int>(editors.error());
  EXPECT_EQ(valueOf(reader.pid(editors.value())), editor.value().pid);
}

// A VTE terminal's screen is on the bus with a terminal's role: the caret read says so and reads
// nothing of it (the line as the shell drew it is no field the user's word stands in).
TEST_F(LinuxAccessibilityX11, ATerminalsScreenIsToldByItsRoleAndNotRead) {
  if (!std::filesystem::exists("/usr/bin/xfce4-terminal")) GTEST_SKIP() << "xfce4-terminal is not installed";
  window_.reset();
  LinuxFrontApplication front(LinuxFrontApplication::Options{desktop_->display(), {}, 150'000'000});
  auto terminal = desktop_->launch({"xfce4-terminal", "--disable-server", "-x", "sh", "-c", "cat"},
                                   {{"LANG", std::string("C.UTF-8")}, {"GDK_BACKEND", std::string("x11")}});
  ASSERT_TRUE(terminal) << terminal.error();
  ASSERT_TRUE(eventually([&] { return front.frontmostPID() == terminal.value().pid; }, 30s));
  ASSERT_EQ(desktop_->xdotool({"type", "--delay", "5", "ghbdsn "}).exitStatus, 0);
  atspi::LinuxAccessibilityReader reader(
      {bus_, nullptr, [&] { return std::optional<std::int32_t>(front.frontmostPID()); }});
  const AXResult<AXElement> element = focusedElement(reader);
  ASSERT_TRUE(element);
  EXPECT_EQ(valueOf(reader.desktopRole(element.value(), kReadBudget)), "terminal");
  EXPECT_EQ(valueOf(reader.selectionAndTextBefore(element.value(), 7, kReadBudget)),
            (AXCaretText{AXRange{}, std::nullopt, true}));
  auto record = terminal.value();
  testing::terminate(record);
}

TEST_F(LinuxAccessibilityX11, PasswordFieldsAreNeverReadAndTurnSecureInputOn) {
  auto watcher = atspi::AtspiFocusWatcher::start(bus_);
  ASSERT_TRUE(watcher);
  LinuxFrontApplication front(LinuxFrontApplication::Options{desktop_->display(), {}, 150'000'000});
  LinuxSecureInput secure({watcher, &front, true});
  atspi::LinuxAccessibilityReader reader({bus_, watcher, {}});
  ASSERT_TRUE(eventually([&] { return watcher->current().has_value(); }));
  EXPECT_FALSE(secure.isEnabled());

  ASSERT_EQ(desktop_->xdotool({"key", "Tab"}).exitStatus, 0);
  ASSERT_TRUE(window_->waitForFocus("secret", 10s));
  ASSERT_TRUE(eventually([&] { return secure.isEnabled(); }));
  EXPECT_TRUE(secure.reasons().passwordField);
  EXPECT_EQ(secure.holder()->pid, window_->pid());

  auto element = reader.focusedElement(std::nullopt, kReadBudget);
  ASSERT_TRUE(element);
  EXPECT_EQ(valueOf(reader.role(element.value(), kReadBudget)), "AXSecureTextField");
  ASSERT_EQ(desktop_->xdotool({"type", "--delay", "5", "hunter2"}).exitStatus, 0);
  ASSERT_TRUE(eventually([&] { return window_->poll(), window_->text("secret") == "hunter2"; }));
  EXPECT_EQ(reader.selectedText(element.value(), kReadBudget).error(), AXError::attributeUnsupported);
  EXPECT_EQ(reader.stringForRange(element.value(), AXRange{0, 3}, kReadBudget).error(), AXError::attributeUnsupported);
  EXPECT_EQ(reader.selectedRange(element.value(), kReadBudget).error(), AXError::attributeUnsupported);
  EXPECT_EQ(reader.selectionAndTextBefore(element.value(), 3, kReadBudget).error(), AXError::attributeUnsupported);

  ASSERT_EQ(desktop_->xdotool({"key", "shift+Tab"}).exitStatus, 0);
  ASSERT_TRUE(eventually([&] { return !secure.isEnabled(); }));
}

TEST_F(LinuxAccessibilityX11, AnApplicationThatDoesNotAnswerTimesOut) {
  atspi::LinuxAccessibilityReader reader({bus_, nullptr, {}});
  const AXResult<AXElement> element = focusedElement(reader);
  ASSERT_TRUE(element);
  ASSERT_EQ(kill(window_->pid(), SIGSTOP), 0);
  const auto start = std::chrono::steady_clock::now();
  const auto role = reader.role(element.value(), 0.05f);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  kill(window_->pid(), SIGCONT);
  ASSERT_FALSE(role);
  EXPECT_EQ(role.error(), AXError::cannotComplete);
  EXPECT_LT(elapsed, 1s);
  // A request whose time is already up is not sent.
  EXPECT_EQ(reader.focusedElement(std::nullopt, 0.0f).error(), AXError::cannotComplete);
}

TEST_F(LinuxAccessibilityX11, FrontApplicationFollowsTheActiveWindow) {
  std::mutex mutex;
  std::vector<std::optional<RunningApplication>> seen;
  LinuxFrontApplication front(LinuxFrontApplication::Options{desktop_->display(), {}, 150'000'000});
  auto registration = front.observeActivations([&](const std::optional<RunningApplication>& app) {
    std::lock_guard lock(mutex);
    seen.push_back(app);
  });
  ASSERT_TRUE(eventually([&] { return front.frontmostPID() == window_->pid(); }));
  const auto app = front.frontmost();
  ASSERT_TRUE(app);
  EXPECT_EQ(app->bundleID.value_or(""), "morvelt_test_window");
  const std::string firstID = desktop_->activeWindow();
  ASSERT_FALSE(firstID.empty());

  auto second = TestWindowProcess::start(desktop_->environment(), {"other"});
  ASSERT_TRUE(second) << second.error();
  ASSERT_TRUE(eventually([&] { return front.frontmostPID() == second.value()->pid(); }));
  // Behind the second window, the first one loses _NET_WM_PID: when it comes back, its process is
  // found through the X-Resource extension.
  const auto removed = testing::runProgram("/usr/bin/xprop", {"-id", firstID, "-remove", "_NET_WM_PID"},
                                           desktop_->environment(), std::chrono::seconds(20));
  ASSERT_EQ(removed.exitStatus, 0) << removed.errors << removed.failure;
  second.value().reset();
  // The window went away; bring the first one back.
  desktop_->xdotool({"windowactivate", "--sync", firstID});
  ASSERT_TRUE(eventually([&] { return front.frontmostPID() == window_->pid(); }));
  std::lock_guard lock(mutex);
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen.back()->pid, window_->pid());
}

TEST_F(LinuxAccessibilityX11, AClosedWindowsIdGivenToANewProcessNamesThatProcess) {
  // The only window closes; X hands its id (the freed client's resource base) to the next
  // client's window, a new process.
  window_.reset();
  LinuxFrontApplication front(LinuxFrontApplication::Options{desktop_->display(), {}, 150'000'000});
  auto first = TestWindowProcess::start(desktop_->environment(), {"plain"});
  ASSERT_TRUE(first) << first.error();
  ASSERT_TRUE(eventually([&] { return front.frontmostPID() == first.value()->pid(); }));
  const std::string id = desktop_->activeWindow();
  ASSERT_FALSE(id.empty());
  first.value().reset();
  ASSERT_TRUE(eventually([&] { return !front.frontmost().has_value(); })) << "the closed window is not in front";

  for (int window = 0; window < 2; ++window) {
    auto next = TestWindowProcess::start(desktop_->environment(), {"plain"});
    ASSERT_TRUE(next) << next.error();
    ASSERT_EQ(desktop_->activeWindow(), id) << "the new window has the closed one's id";
    EXPECT_TRUE(eventually([&] { return front.frontmostPID() == next.value()->pid(); }))
        << "window " << window << " with the reused id is in front";
    next.value().reset();
    ASSERT_TRUE(eventually([&] { return !front.frontmost().has_value(); }));
  }
}

TEST_F(LinuxAccessibilityX11, PermissionsOnAnX11Desktop) {
  LinuxInputPermissions permissions({desktop_->display()});
  EXPECT_TRUE(permissions.listenEventGranted());
  EXPECT_TRUE(permissions.postEventGranted());
  EXPECT_TRUE(permissions.accessibilityTrusted());
  EXPECT_FALSE(permissions.listenEventObstacle());
  LinuxInputPermissions noDisplay({std::string()});
  EXPECT_FALSE(noDisplay.listenEventGranted());
  EXPECT_FALSE(noDisplay.postEventGranted());
  EXPECT_TRUE(noDisplay.listenEventObstacle());
}

// The session's switch on this desktop's private bus (and throw-away HOME): off as a fresh
// session has it, never flipped by a look at the permissions, on once switched, and the window of
// a process that is not on the accessibility bus named.
TEST_F(LinuxAccessibilityX11, TheSessionSwitchIsOnlyFlippedWhenAskedAndNamesWhatIsOffTheBus) {
  LinuxFrontApplication front(LinuxFrontApplication::Options{desktop_->display(), {}, 150'000'000});
  LinuxAccessibilityStatus status({[&] { return front.runningApplications(); }, bus_, 1000});
  ASSERT_EQ(status.state(), AccessibilityStatus::State::off);
  LinuxInputPermissions permissions({desktop_->display()});
  EXPECT_TRUE(permissions.promptForAccessibility());
  LinuxAccessibilityStatus fresh({{}, bus_, 1000});
  EXPECT_EQ(fresh.state(), AccessibilityStatus::State::off) << "the prompt switched it on";

  // xterm never joins the bus; the test window (Qt, always on) does.
  auto xterm = desktop_->launch({"/usr/bin/xterm"});
  ASSERT_TRUE(xterm) << xterm.error();
  std::vector<RunningApplication> off;
  ASSERT_TRUE(eventually([&] {
    off = status.applicationsOffTheBus().value_or(std::vector<RunningApplication>{});
    return std::any_of(off.begin(), off.end(), [&](const auto& app) { return app.pid == xterm.value().pid; });
  })) << "xterm is not named";
  EXPECT_TRUE(std::none_of(off.begin(), off.end(), [&](const auto& app) { return app.pid == window_->pid(); }))
      << "the test window is on the bus";
  testing::terminate(xterm.value());

  EXPECT_TRUE(status.switchOn());
  EXPECT_EQ(status.state(), AccessibilityStatus::State::on);
  EXPECT_EQ(LinuxAccessibilityStatus({{}, bus_, 1000}).state(), AccessibilityStatus::State::on);
}

TEST(LinuxAccessibilityStatus, WithoutASessionBusItIsUnknown) {
  const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const std::string kept = saved != nullptr ? saved : "";
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  LinuxAccessibilityStatus status({{}, nullptr, 250});
  EXPECT_EQ(status.state(), AccessibilityStatus::State::unknown);
  EXPECT_FALSE(status.switchOn());
  if (saved != nullptr) {
    setenv("DBUS_SESSION_BUS_ADDRESS", kept.c_str(), 1);
  } else {
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
}

TEST(LinuxSecureInput, KnowsThePasswordPrompts) {
  struct Row {
    std::optional<std::string> id;
    std::string name;
    bool prompt;
  };
  const Row rows[] = {
      {"Pinentry-gtk-2", "Pinentry-gtk-2", true},
      {"pinentry-qt", "", true},
      {"X11-ssh-askpass", "", true},
      {"ksshaskpass", "", true},
      {"polkit-gnome-authentication-agent-1", "", true},
      {"lxqt-policykit-agent", "", true},
      {"Gcr-prompter", "", true},
      {"org.kde.kwalletd5", "", true},
      {std::nullopt, "gnome-keyring-prompt", true},
      {"org.gnome.gedit", "Gedit", false},
      {"firefox", "Firefox", false},
      {"XTerm", "XTerm", false},
  };
  for (const Row& row : rows) {
    RunningApplication app{row.id, 1, row.name};
    EXPECT_EQ(LinuxSecureInput::isPasswordPrompt(app), row.prompt) << row.id.value_or("-") << " " << row.name;
  }
}

}  // namespace
}  // namespace morvelt::linux_desktop
