// Holding the user's keys on a headless desktop. The user types on the core keyboard as a
// physical keyboard does (Xvfb's own keyboard, its events made by XTest), the Qt test window
// takes the keys, the program types through the core keyboard's XTest keyboard, and the key tap
// begins the hold on its own thread at a space, as the live tap does at a word's end. Keys the
// server took before the hold reached the window and are counted, exactly those; while held, the
// user's keys wait and the program's go through, unshifted by a Shift the user holds; at the
// release the user's come, in order, none lost, a Shift still held still held; a hold the program
// never releases ends at its limit; and all the while the window is told of no change of focus,
// a GTK field included. A key that reaches the hold after it ended is typed once; one given back
// and still held as the next hold ends repeats after the delay from its own press. A hold asked
// for from another thread (a hot key's) begins once the user's keys are up. What the core XTest
// keyboard carries (xdotool's keys) is never held.

#include <gtest/gtest.h>

#include <unistd.h>
#include <xcb/xinput.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include "Platform/Base/UniqueCPtr.h"
#include "Platform/Keyboard/KeyCodes.h"
#include "Platform/Linux/Desktop/LinuxKeyEventPoster.h"
#include "Platform/Linux/Desktop/LinuxKeyEventSource.h"
#include "Platform/Linux/Desktop/LinuxKeyboardHold.h"
#include "Platform/Linux/X11/X11Connection.h"
#include "Platform/Linux/X11/XcbKeyboard.h"
#include "Platform/Linux/X11/XcbXkb.h"
#include "support/Eventually.h"
#include "support/TestDesktop.h"
#include "support/TestWindowProcess.h"
#include "support/TypingRobot.h"

namespace morvelt::linux_desktop {
namespace {

using namespace std::chrono_literals;

constexpr std::uint8_t kSpace = 65, kShift = 50, kA = 38, kB = 56, kC = 54, kD = 40, kE = 26, kF = 41;
constexpr std::uint16_t kMacSpace = 49;
constexpr std::uint16_t kCoreKeyboard = 3;

// What the window that has the core keyboard's focus is told of focus changes: the core events,
// and XInput 2's for every master keyboard, which GTK follows as if there were one keyboard (a
// focus-out from any keyboard but one made under a grab takes the focus from its window).
class FocusWatch {
 public:
  explicit FocusWatch(const std::string& display) : connection_(x11::X11Connection::open(display)) {}

  bool start() {
    if (!connection_) return false;
    xcb_connection_t* c = connection_->get();
    const auto version =
        makeUniqueCPtr(xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr));
    const auto focus =
        makeUniqueCPtr(xcb_input_xi_get_focus_reply(c, xcb_input_xi_get_focus(c, kCoreKeyboard), nullptr));
    if (!version || !focus || focus->focus == XCB_WINDOW_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT) {
      return false;
    }
    const std::uint32_t core = XCB_EVENT_MASK_FOCUS_CHANGE;
    xcb_change_window_attributes(c, focus->focus, XCB_CW_EVENT_MASK, &core);
    struct {
      xcb_input_event_mask_t head;
      std::uint32_t bits;
    } xi{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_FOCUS_IN | XCB_INPUT_XI_EVENT_MASK_FOCUS_OUT};
    xcb_input_xi_select_events(c, focus->focus, 1, &xi.head);
    (void)makeUniqueCPtr(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return true;
  }

  // The changes that leave the window without the focus: a core focus-out that no focus-in
  // follows at once (a grab of the keyboard on its focus window tells core clients of the focus
  // going and coming back to the same window, in one go), and an XInput 2 focus-out not made
  // under a grab. The focus moving into a window inside it, or back, leaves it with the window.
  std::vector<std::string> losses() {
    xcb_connection_t* c = connection_->get();
    (void)makeUniqueCPtr(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    std::vector<std::string> lost;
    std::optional<std::uint8_t> out;  // a core focus-out waiting for its focus-in, by mode
    while (const auto event = makeUniqueCPtr(xcb_poll_for_event(c))) {
      const std::uint8_t type = event->response_type & 0x7F;
      if (type == XCB_FOCUS_IN || type == XCB_FOCUS_OUT) {
        const auto* f = reinterpret_cast<const xcb_focus_in_event_t*>(event.get());
        if (f->detail == XCB_NOTIFY_DETAIL_INFERIOR) continue;
        if (out && !(type == XCB_FOCUS_IN && f->mode == *out)) lost.push_back("core out mode " + std::to_string(*out));
        out.reset();
        if (type == XCB_FOCUS_OUT) out = f->mode;
      } else if (type == XCB_GE_GENERIC) {
        const auto* f = reinterpret_cast<const xcb_input_focus_out_event_t*>(event.get());
        if (f->event_type == XCB_INPUT_FOCUS_OUT && f->mode != XCB_INPUT_NOTIFY_MODE_WHILE_GRABBED &&
            f->detail != XCB_INPUT_NOTIFY_DETAIL_INFERIOR) {
          lost.push_back("out of device " + std::to_string(f->deviceid) + " mode " + std::to_string(f->mode));
        }
      }
    }
    if (out) lost.push_back("core out mode " + std::to_string(*out));
    return lost;
  }

 private:
  std::unique_ptr<x11::X11Connection> connection_;
};

// A key tap that begins a hold at each of the user's spaces while none is held.
class SpaceHolds {
 public:
  explicit SpaceHolds(LinuxKeyEventSource& source) {
    tap_ = source.createListenOnlyTap(EventType::maskBit(EventType::keyDown) | EventType::maskBit(EventType::keyUp) |
                                          EventType::maskBit(EventType::flagsChanged),
                                      "hold.test", [this](const TapEvent& e) {
                                        ++seen;
                                        if (e.type != EventType::keyDown || e.keyCode != kMacSpace) return;
                                        if (e.sourcePID == static_cast<std::int64_t>(getpid())) return;
                                        std::lock_guard lock(mutex_);
                                        if (KeyEventTap* t = installed_.load(); t != nullptr && !held_)
                                          held_ = t->holdKeys(limitNS, sinceNS);
                                      });
    if (!tap_) return;
    installed_ = tap_.get();
    tap_->setEnabled(true);
  }
  [[nodiscard]] bool ready() const { return tap_ != nullptr; }
  [[nodiscard]] KeyEventTap& tap() const { return *tap_; }
  std::shared_ptr<KeyboardHold> current() {
    std::lock_guard lock(mutex_);
    return held_;
  }
  // The next space begins a new hold.
  void next() {
    std::lock_guard lock(mutex_);
    held_.reset();
  }

  std::atomic<std::uint64_t> limitNS{5'000'000'000};
  std::atomic<std::uint64_t> sinceNS{UINT64_MAX};
  // The events the tap has handled.
  std::atomic<int> seen{0};

 private:
  std::mutex mutex_;
  std::shared_ptr<KeyboardHold> held_;
  std::atomic<KeyEventTap*> installed_{nullptr};
  std::unique_ptr<KeyEventTap> tap_;
};

struct Typist {
  testing::TypingRobot& robot;
  void type(std::uint8_t keycode) const {
    robot.send(keycode, true);
    robot.send(keycode, false);
    robot.sync();
  }
};

// Takes a keyboard for `c` alone, its keys' presses and releases (as a hold does); whether it
// was free to take.
bool grabKeyboard(xcb_connection_t* c, xcb_window_t root, std::uint16_t keyboard) {
  const std::uint32_t mask = XCB_INPUT_XI_EVENT_MASK_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_KEY_RELEASE;
  const auto grabbed = makeUniqueCPtr(xcb_input_xi_grab_device_reply(
      c,
      xcb_input_xi_grab_device(c, root, XCB_CURRENT_TIME, XCB_NONE, keyboard, XCB_INPUT_GRAB_MODE_22_ASYNC,
                               XCB_INPUT_GRAB_MODE_22_ASYNC, 0, 1, &mask),
      nullptr));
  return grabbed && grabbed->status == XCB_GRAB_STATUS_SUCCESS;
}

// The caret of the window typed into, whose moves the test tells as the accessibility bus would
// (it outlives the test's body: the tap lets go of its watch as the fixture ends); and the hold's
// options that pace the keys given back by it, as behind an input method, each key press
// waiting up to 3 s for its move.
struct ToldCaret {
  std::mutex mutex;
  std::function<void(std::int64_t)> moved;
  std::atomic<std::int32_t> watched{0};
  void move() {
    std::lock_guard lock(mutex);
    if (moved) moved(0);
  }
  static std::function<void(LinuxKeyEventSource::Options&)> pacing(const std::shared_ptr<ToldCaret>& caret,
                                                                   std::function<std::int32_t()> front) {
    return [caret, front = std::move(front)](LinuxKeyEventSource::Options& listening) {
      listening.paceGiveBack = front;
      listening.watchCaret = [caret](std::int32_t pid, std::function<void(std::int64_t)> handler) {
        caret->watched = pid;
        std::lock_guard lock(caret->mutex);
        caret->moved = std::move(handler);
        return Registration([caret] {
          std::lock_guard inner(caret->mutex);
          caret->moved = nullptr;
        });
      };
      listening.echoFloorNS = 3'000'000'000;
      listening.echoLimitNS = 3'000'000'000;
    };
  }
};

// A window with the focus ("plain"), the program's poster and key tap, the window's focus
// watched, and the user typing on the core keyboard.
class LinuxKeyboardHoldX11 : public ::testing::Test {
 protected:
  void start(bool gtk, const std::function<void(LinuxKeyEventSource::Options&)>& more = {},
             const std::vector<std::string>& fields = {"plain"}) {
    auto options = testing::TestDesktopOptions::threeLanguageKeyboard();
    options.windowManager = true;
    auto started = testing::TestDesktop::start(options);
    ASSERT_TRUE(started) << started.error();
    desktop_ = std::move(started.value());
    auto window = gtk ? testing::TestWindowProcess::startGtk(desktop_->environment(), fields)
                      : testing::TestWindowProcess::start(desktop_->environment(), fields);
    ASSERT_TRUE(window) << window.error();
    window_ = std::move(window.value());
    ASSERT_TRUE(window_->waitForFocus("plain", 5s) || window_->focused() == "plain");
    LinuxKeyEventPoster::Options posting;
    posting.display = desktop_->display();
    poster_ = std::make_unique<LinuxKeyEventPoster>(posting);
    LinuxKeyEventSource::Options listening;
    listening.display = desktop_->display();
    listening.beforeRelease = [poster = poster_.get()] { poster->sync(); };
    listening.stopTyping = [poster = poster_.get()] { poster->stopTyping(); };
    listening.resumeTyping = [poster = poster_.get()] { poster->resumeTyping(); };
    listening.beginTyping = [poster = poster_.get()] { poster->beginTyping(); };
    if (more) more(listening);
    source_ = std::make_unique<LinuxKeyEventSource>(listening);
    holds_ = std::make_unique<SpaceHolds>(*source_);
    ASSERT_TRUE(holds_->ready());
    focus_ = std::make_unique<FocusWatch>(desktop_->display());
    ASSERT_TRUE(focus_->start());
    auto robot = testing::TypingRobot::onCoreKeyboard(desktop_->display());
    ASSERT_TRUE(robot) << robot.error();
    robot_ = std::move(robot.value());
  }
  void TearDown() override {
    // The tap before the poster its hold calls, the poster before the desktop.
    holds_.reset();
    source_.reset();
    poster_.reset();
  }
  [[nodiscard]] Typist user() const { return Typist{*robot_}; }
  // Waits until the server has ended the hold (its grab of the user's keyboard is gone), so that
  // the user's next keys are typed after it, not caught by it as it ends.
  [[nodiscard]] bool holdEnded() const {
    auto other = x11::X11Connection::open(desktop_->display());
    if (!other) return false;
    xcb_connection_t* c = other->get();
    return testing::eventually([&] {
      if (!grabKeyboard(c, other->root(), robot_->deviceKeyboardID())) return false;
      xcb_input_xi_ungrab_device(c, XCB_CURRENT_TIME, robot_->deviceKeyboardID());
      (void)makeUniqueCPtr(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
      return true;
    });
  }
  // The program types `text`.
  void programTypes(const std::string& text) {
    auto program = poster_->createSource(0);
    ASSERT_TRUE(program);
    EXPECT_TRUE(
        program->post(SyntheticKeyEvent{SyntheticKeyEvent::Kind::keyDown, 0x4B, 0, text, 0}, EventTapLocation::hid));
    EXPECT_TRUE(
        program->post(SyntheticKeyEvent{SyntheticKeyEvent::Kind::keyUp, 0x4B, 0, "", 0}, EventTapLocation::hid));
  }

  // The user types "a" and a space; the hold the space begins is in place, and the program's
  // typing under it is told as the window's caret moving.
  void endAWordTypedOver(ToldCaret& caret) {
    user().type(kA);
    ASSERT_TRUE(window_->waitForText("plain", "a", 5s));
    user().type(kSpace);
    ASSERT_TRUE(testing::eventually([&] { return holds_->current() != nullptr; }, 5s));
    ASSERT_TRUE(holds_->current()->settle(5'000'000'000));
    caret.move();
  }

  // The user types "a" and a space; the hold the space begins, 300 ms long, is in place and kept
  // for the program's typing, which its limit will meet.
  void endAWordTypedUnder(std::shared_ptr<KeyboardHold>& hold) {
    holds_->limitNS = 300'000'000;
    user().type(kA);
    user().type(kSpace);
    ASSERT_TRUE(testing::eventually([&] { return holds_->current() != nullptr; }, 5s));
    hold = holds_->current();
    ASSERT_EQ(hold->settle(5'000'000'000), std::optional<std::int64_t>(0));
    ASSERT_TRUE(hold->keep(100'000'000)) << "kept for the program's typing";
  }

  std::unique_ptr<testing::TestDesktop> desktop_;
  std::unique_ptr<testing::TestWindowProcess> window_;
  std::unique_ptr<LinuxKeyEventPoster> poster_;
  std::unique_ptr<LinuxKeyEventSource> source_;
  std::unique_ptr<SpaceHolds> holds_;
  std::unique_ptr<FocusWatch> focus_;
  std::unique_ptr<testing::TypingRobot> robot_;
};

TEST_F(LinuxKeyboardHoldX11, TheCoreKeyboardsKeysWaitFromTheSpaceAndComeAfterTheProgramsTypingWithNoChangeOfFocus) {
  ASSERT_NO_FATAL_FAILURE(start(false));
  const Typist user = this->user();
  user.type(kA);
  ASSERT_TRUE(window_->waitForText("plain", "a", 5s));

  // The space, then b and a capital C in one go: the server may take some of them before the tap
  // has asked for the hold (those reach the window, and the hold counts them; Shift, which types
  // nothing, aside) and holds the rest.
  robot_->burst({{kSpace, true},
                 {kSpace, false},
                 {kB, true},
                 {kB, false},
                 {kShift, true},
                 {kC, true},
                 {kC, false},
                 {kShift, false}});
  ASSERT_TRUE(testing::eventually([&] { return holds_->current() != nullptr; }, 5s));
  auto hold = holds_->current();
  const auto slipped = hold->settle(5'000'000'000);
  ASSERT_TRUE(slipped && *slipped >= 0 && *slipped <= 2) << slipped.value_or(-1);
  const std::string letters = "bC";
  const std::string through = "a " + letters.substr(0, static_cast<std::size_t>(*slipped));
  EXPECT_TRUE(window_->waitForText("plain", through, 5s)) << "the keys counted reached the window";

  // Keys typed now wait; the program's own go through.
  user.type(kD);
  ASSERT_NO_FATAL_FAILURE(programTypes("xyz"));
  EXPECT_TRUE(window_->waitForText("plain", through + "xyz", 5s)) << "the program's keys go through";
  std::this_thread::sleep_for(150ms);
  window_->poll();
  EXPECT_EQ(window_->text("plain"), through + "xyz") << "the user's keys wait, and only those counted got through";
  EXPECT_TRUE(hold->holding());
  hold->release();
  EXPECT_FALSE(hold->holding());
  const std::string released = through + "xyz" + letters.substr(static_cast<std::size_t>(*slipped)) + "d";
  EXPECT_TRUE(window_->waitForText("plain", released, 5s)) << "and come after, in order, capitals still capitals";
  EXPECT_EQ(hold->settle(0), std::nullopt) << "a released hold holds nothing";

  // A hold nobody releases ends at its limit.
  holds_->limitNS = 300'000'000;
  holds_->next();
  hold.reset();
  user.type(kSpace);
  ASSERT_TRUE(testing::eventually([&] { return holds_->current() != nullptr; }, 5s));
  EXPECT_EQ(holds_->current()->settle(5'000'000'000), std::optional<std::int64_t>(0));
  user.type(kE);
  EXPECT_TRUE(window_->waitForText("plain", released + " e", 5s));
  EXPECT_FALSE(holds_->current()->holding());

  // Typing that needs longer keeps the hold past its limit.
  holds_->next();
  user.type(kSpace);
  ASSERT_TRUE(testing::eventually([&] { return holds_->current() != nullptr; }, 5s));
  ASSERT_TRUE(holds_->current()->settle(5'000'000'000));
  EXPECT_TRUE(holds_->current()->keep(2'000'000'000));
  std::this_thread::sleep_for(600ms);
  EXPECT_TRUE(holds_->current()->holding()) << "kept beyond the 300 ms limit";
  holds_->current()->release();
  EXPECT_FALSE(holds_->current()->keep(1'000'000'000)) << "a released hold is kept no more";
  EXPECT_TRUE(window_->waitForText("plain", released + " e ", 5s));

  // The window never lost the focus to the holds.
  std::this_thread::sleep_for(400ms);
  EXPECT_EQ(focus_->losses(), std::vector<std::string>{});
}

// Where an input method stands in the key path, the keys kept go back a key at a time, and a
// press goes only once the field's caret moved at the one before (or the wait for it ran out):
// sent 30 ms apart with no check, an input method's module on a busy desktop took them out of
// order. The caret's moves are told here by the test, as the accessibility bus would tell them.
TEST_F(LinuxKeyboardHoldX11, KeysGivenBackBehindAnInputMethodWaitForTheFieldToShowTheOneBefore) {
  const auto caret = std::make_shared<ToldCaret>();
  ASSERT_NO_FATAL_FAILURE(start(false, ToldCaret::pacing(caret, [this] { return std::int32_t{window_->pid()}; })));
  const auto move = [&] { caret->move(); };
  const Typist user = this->user();
  user.type(kA);
  ASSERT_TRUE(window_->waitForText("plain", "a", 5s));

  // The window's caret is watched from the word's end, before any key goes back: the program's
  // typing shows that it tells of its moves, and the first key given back waits for its own move
  // too (given back by time alone to a field busy a moment, GTK 4 with IBus took them backwards).
  user.type(kSpace);
  ASSERT_TRUE(testing::eventually([&] { return holds_->current() != nullptr; }, 5s));
  ASSERT_TRUE(holds_->current()->settle(5'000'000'000));
  EXPECT_EQ(caret->watched.load(), window_->pid()) << "watched once the hold is in place";
  move();  // the program's typing
  user.type(kB);
  user.type(kC);
  user.type(kD);
  holds_->current()->release();
  ASSERT_TRUE(window_->waitForText("plain", "a b", 5s)) << window_->text("plain");
  std::this_thread::sleep_for(500ms);
  window_->poll();
  EXPECT_EQ(window_->text("plain"), "a b") << "c waits for the caret to move at b";
  move();
  ASSERT_TRUE(window_->waitForText("plain", "a bc", 5s)) << window_->text("plain");
  std::this_thread::sleep_for(500ms);
  window_->poll();
  EXPECT_EQ(window_->text("plain"), "a bc") << "d waits for the caret to move at c";
  // Unmoved, the next key goes once the wait runs out.
  EXPECT_TRUE(window_->waitForText("plain", "a bcd", 8s)) << window_->text("plain");
}

// A hold the program never lets go of (it was stopped past the limit) goes back as it would have:
// behind an input method a key at a time, though no hold was let go of before it. (The first
// word's keys went in one burst, and Firefox behind IBus or Fcitx 5 took them out of order.)
TEST_F(LinuxKeyboardHoldX11, TheFirstHoldRunningOutBehindAnInputMethodGivesItsKeysBackAKeyAtATime) {
  const auto caret = std::make_shared<ToldCaret>();
  ASSERT_NO_FATAL_FAILURE(start(false, ToldCaret::pacing(caret, [this] { return std::int32_t{window_->pid()}; })));
  holds_->limitNS = 700'000'000;
  ASSERT_NO_FATAL_FAILURE(endAWordTypedOver(*caret));
  const Typist user = this->user();
  user.type(kB);
  user.type(kC);
  ASSERT_TRUE(window_->waitForText("plain", "a b", 5s)) << window_->text("plain");
  std::this_thread::sleep_for(500ms);
  window_->poll();
  EXPECT_EQ(window_->text("plain"), "a b") << "c waits for the caret to move at b";
  caret->move();
  EXPECT_TRUE(window_->waitForText("plain", "a bc", 5s)) << window_->text("plain");
}

// A word whose end comes out of the keys going back a key at a time gets a hold of its own; left
// as typed, with nothing typed under it, the keys after it go on as they went: the next waits for
// the field to show the word's end, and no longer. (Paced as after the program's typing, the
// next key went 60 ms after the release, whether the field had taken the word's end or not, and
// after a stall every word so added to the keys' lag.)
TEST_F(LinuxKeyboardHoldX11, AWordLeftAsTypedAmongKeysGoingBackLetsThemGoOnAsTheyWent) {
  const auto caret = std::make_shared<ToldCaret>();
  ASSERT_NO_FATAL_FAILURE(start(false, ToldCaret::pacing(caret, [this] { return std::int32_t{window_->pid()}; })));
  ASSERT_NO_FATAL_FAILURE(endAWordTypedOver(*caret));
  const auto first = holds_->current();
  const Typist user = this->user();
  user.type(kB);
  user.type(kSpace);
  user.type(kC);
  holds_->next();  // the space given back begins a hold
  first->release();
  ASSERT_TRUE(window_->waitForText("plain", "a b", 5s)) << window_->text("plain");
  caret->move();
  ASSERT_TRUE(testing::eventually(
      [&] {
        const auto held = holds_->current();
        return held != nullptr && held != first;
      },
      5s));
  const auto second = holds_->current();
  ASSERT_TRUE(second->settle(5'000'000'000));
  ASSERT_TRUE(window_->waitForText("plain", "a b ", 5s)) << window_->text("plain");
  second->release();
  std::this_thread::sleep_for(500ms);
  window_->poll();
  EXPECT_EQ(window_->text("plain"), "a b ") << "c waits for the field to show the space";
  caret->move();
  EXPECT_TRUE(window_->waitForText("plain", "a b c", 5s)) << window_->text("plain");
}

// A click while the keys typed before it still go back a key at a time comes after them and
// before those typed after it: here into another field, which the keys typed before the click
// never reach (they went there as soon as it moved the focus), and which those typed after it do
// (with the pointer frozen until every key had gone back, they went into the first field). A
// click waits no longer than its limit: a give-back that goes on and on lets it go then.
class LinuxKeyboardHoldClickX11 : public LinuxKeyboardHoldX11 {
 protected:
  void start(std::uint64_t pointerLimitNS) {
    const auto pacing = ToldCaret::pacing(caret_, [this] { return std::int32_t{window_->pid()}; });
    ASSERT_NO_FATAL_FAILURE(LinuxKeyboardHoldX11::start(
        false,
        [pacing, pointerLimitNS](LinuxKeyEventSource::Options& listening) {
          pacing(listening);
          listening.clickWaitLimitNS = pointerLimitNS;
        },
        {"plain", "second"}));
    const auto geometry =
        testing::runProgram("/usr/bin/xdotool", {"getwindowfocus", "getwindowgeometry", "--shell"}, display(), 5s);
    ASSERT_EQ(geometry.exitStatus, 0) << geometry.output;
    const auto value = [&](const std::string& name) {
      const auto at = geometry.output.find(name + "=");
      return at == std::string::npos ? -1 : std::stoi(geometry.output.substr(at + name.size() + 1));
    };
    const int window = value("WINDOW"), width = value("WIDTH"), height = value("HEIGHT");
    ASSERT_TRUE(window > 0 && width > 0 && height > 0) << geometry.output;
    // Over the second field, the lower of the two.
    ASSERT_EQ(testing::runProgram("/usr/bin/xdotool",
                                  {"mousemove", "--window", std::to_string(window), std::to_string(width / 2),
                                   std::to_string(height * 7 / 10)},
                                  display(), 5s)
                  .exitStatus,
              0);
    // A word's end, and b and c typed during its replacement: b goes back, and c waits for it to
    // show; then the user clicks.
    ASSERT_NO_FATAL_FAILURE(endAWordTypedOver(*caret_));
    const Typist user = this->user();
    user.type(kB);
    user.type(kC);
    holds_->current()->release();
    ASSERT_TRUE(window_->waitForText("plain", "a b", 5s)) << window_->text("plain");
    ASSERT_EQ(testing::runProgram("/usr/bin/xdotool", {"click", "1"}, display(), 5s).exitStatus, 0);
  }
  [[nodiscard]] testing::EnvironmentChanges display() const { return {{"DISPLAY", desktop_->display()}}; }

  std::shared_ptr<ToldCaret> caret_ = std::make_shared<ToldCaret>();
};

TEST_F(LinuxKeyboardHoldClickX11, AClickWhileKeysGoBackAKeyAtATimeComesAfterThemAndBeforeTheKeysTypedAfterIt) {
  ASSERT_NO_FATAL_FAILURE(start(10'000'000'000));
  std::this_thread::sleep_for(300ms);
  user().type(kD);
  user().type(kE);
  std::this_thread::sleep_for(300ms);
  window_->poll();
  EXPECT_EQ(window_->focused(), "plain") << "the click waits for c";
  caret_->move();
  EXPECT_TRUE(window_->waitForText("plain", "a bc", 5s)) << window_->text("plain");
  EXPECT_TRUE(window_->waitForFocus("second", 5s)) << "then it comes";
  EXPECT_TRUE(window_->waitForText("second", "d", 5s)) << window_->text("second");
  caret_->move();
  EXPECT_TRUE(window_->waitForText("second", "de", 5s)) << window_->text("second");
  EXPECT_EQ(window_->text("plain"), "a bc");
}

TEST_F(LinuxKeyboardHoldClickX11, APointerThatWaitedItsLimitForTheKeysIsLetGoOf) {
  ASSERT_NO_FATAL_FAILURE(start(300'000'000));
  // c still waits for its echo (for 3 s), the click no longer.
  EXPECT_TRUE(window_->waitForFocus("second", 2s));
  window_->poll();
  EXPECT_EQ(window_->text("plain"), "a b");
}

// Typing that a hold's limit meets, and that is still under way after the moment it is given,
// stops before the user's keys go: the Shift the program holds is let go of first, so the user's
// keys come unshifted, and the program types nothing more until it lets go of that hold.
TEST_F(LinuxKeyboardHoldX11, TypingStillUnderWayWhenTheHoldRunsOutStopsBeforeTheUsersKeysGo) {
  ASSERT_NO_FATAL_FAILURE(start(false));
  const Typist user = this->user();
  std::shared_ptr<KeyboardHold> hold;
  ASSERT_NO_FATAL_FAILURE(endAWordTypedUnder(hold));
  auto program = poster_->createSource(0);
  ASSERT_TRUE(program);
  ASSERT_TRUE(program->post(SyntheticKeyEvent{SyntheticKeyEvent::Kind::flagsChanged, 0x38, EventFlags::shift, "", 0},
                            EventTapLocation::hid));
  user.type(kB);
  EXPECT_TRUE(window_->waitForText("plain", "a b", 5s))
      << "the user's key after the limit and its grace, unshifted: " << window_->text("plain");
  EXPECT_EQ(poster_->currentModifierFlags() & EventFlags::shift, 0u);
  EXPECT_FALSE(
      program->post(SyntheticKeyEvent{SyntheticKeyEvent::Kind::keyDown, 0x4B, 0, "x", 0}, EventTapLocation::hid))
      << "the typing stays stopped";
  hold->release();
  ASSERT_NO_FATAL_FAILURE(programTypes("y"));
  EXPECT_TRUE(window_->waitForText("plain", "a by", 5s)) << window_->text("plain");
}

// The program held up past the hold's limit and its grace with the word selected, after it stepped
// over the space: the selection is let go of and the caret steps back to the end before the
// user's keys go, which typed over the word («b » for «a b»).
TEST_F(LinuxKeyboardHoldX11, TypingStoppedWithTheWordSelectedPutsTheCaretBackBeforeTheUsersKeysGo) {
  ASSERT_NO_FATAL_FAILURE(start(false));
  const Typist user = this->user();
  std::shared_ptr<KeyboardHold> hold;
  ASSERT_NO_FATAL_FAILURE(endAWordTypedUnder(hold));
  auto program = poster_->createSource(0);
  ASSERT_TRUE(program);
  const auto key = [&](std::uint16_t code, std::uint64_t flags) {
    return program->post(SyntheticKeyEvent{SyntheticKeyEvent::Kind::keyDown, code, flags, "", 0},
                         EventTapLocation::hid) &&
           program->post(SyntheticKeyEvent{SyntheticKeyEvent::Kind::keyUp, code, flags, "", 0}, EventTapLocation::hid);
  };
  ASSERT_TRUE(key(keyboard::vkLeftArrow, 0));
  ASSERT_TRUE(program->post(SyntheticKeyEvent{SyntheticKeyEvent::Kind::flagsChanged, 0x38, EventFlags::shift, "", 0},
                            EventTapLocation::hid));
  ASSERT_TRUE(key(keyboard::vkLeftArrow, EventFlags::shift));
  user.type(kB);
  EXPECT_TRUE(window_->waitForText("plain", "a b", 5s)) << "the user's key after the word: " << window_->text("plain");
  hold->release();
}

// A Shift the user holds as the word ends stays down in the core keyboard's state while the hold
// has its keyboard: the program's letters come out small all the same. Let go of under the hold,
// it is let go of after; still held at the release, it is still held.
TEST_F(LinuxKeyboardHoldX11, AShiftHeldAcrossTheWordsEndNeverShiftsTheProgramsKeys) {
  ASSERT_NO_FATAL_FAILURE(start(false));
  const Typist user = this->user();
  robot_->send(kShift, true);
  user.type(kA);
  user.type(kSpace);
  ASSERT_TRUE(testing::eventually([&] { return holds_->current() != nullptr; }, 5s));
  ASSERT_EQ(holds_->current()->settle(5'000'000'000), std::optional<std::int64_t>(0));
  ASSERT_NO_FATAL_FAILURE(programTypes("xy"));
  EXPECT_TRUE(window_->waitForText("plain", "A xy", 5s)) << window_->text("plain");
  EXPECT_EQ(poster_->currentModifierFlags() & EventFlags::shift, 0u);
  robot_->send(kShift, false);
  user.type(kB);
  holds_->current()->release();
  EXPECT_TRUE(window_->waitForText("plain", "A xyb", 5s)) << window_->text("plain");

  // Held through the whole hold: the user's next key after it is a capital.
  holds_->next();
  robot_->send(kShift, true);
  user.type(kSpace);
  ASSERT_TRUE(testing::eventually([&] { return holds_->current() != nullptr; }, 5s));
  ASSERT_EQ(holds_->current()->settle(5'000'000'000), std::optional<std::int64_t>(0));
  ASSERT_NO_FATAL_FAILURE(programTypes("z"));
  EXPECT_TRUE(window_->waitForText("plain", "A xyb z", 5s)) << window_->text("plain");
  holds_->current()->release();
  ASSERT_TRUE(holdEnded());
  user.type(kC);
  robot_->send(kShift, false);
  user.type(kD);
  EXPECT_TRUE(window_->waitForText("plain", "A xyb zCd", 5s)) << window_->text("plain");
}

// A word's end given back a key at a time (an input method in the key path) while the user still
// holds it begins the next hold, which lets go of it on the core keyboard; still held as that hold
// ends, its repeats, which the tap then makes, count from the moment the user pressed it, as the
// keyboard's own would: a space let go of before the keyboard's delay types once, however long
// before an earlier space went down.
TEST_F(LinuxKeyboardHoldX11, AKeyGivenBackAndStillHeldRepeatsOnlyAfterTheDelayFromItsOwnPress) {
  ASSERT_NO_FATAL_FAILURE(start(false, [this](LinuxKeyEventSource::Options& listening) {
    listening.paceGiveBack = [this]() -> std::int32_t { return window_->pid(); };
  }));
  constexpr auto delay = 2000ms;
  auto settings = x11::X11Connection::open(desktop_->display());
  ASSERT_TRUE(settings && x11::setUpXkb(settings->get()));
  const std::uint8_t noKeys[32] = {};
  // The keyboard repeats, after a delay the test's steps take well within.
  xcb_xkb_set_controls(settings->get(), XCB_XKB_ID_USE_CORE_KBD, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                       XCB_XKB_BOOL_CTRL_REPEAT_KEYS, XCB_XKB_BOOL_CTRL_REPEAT_KEYS, XCB_XKB_BOOL_CTRL_REPEAT_KEYS, static_cast<std::uint16_t>(delay.count()), 40, 0, 0, 0, 0, 0, 0,
                       0, 0, 0, 0, 0, 0, noKeys);
  (void)makeUniqueCPtr(xcb_get_input_focus_reply(settings->get(), xcb_get_input_focus(settings->get()), nullptr));

  const Typist user = this->user();
  user.type(kA);
  user.type(kSpace);
  ASSERT_TRUE(testing::eventually([&] { return holds_->current() != nullptr; }, 5s));
  const auto first = holds_->current();
  ASSERT_TRUE(first->settle(5'000'000'000));
  std::this_thread::sleep_for(delay + 200ms);  // the space before is long down past the delay
  user.type(kB);
  robot_->send(kSpace, true);
  robot_->sync();
  const auto spaceDown = std::chrono::steady_clock::now();
  holds_->next();
  first->release();
  // The space given back begins the next hold, which ends with the space still held.
  ASSERT_TRUE(testing::eventually([&] { return holds_->current() != nullptr; }, 5s));
  const auto second = holds_->current();
  ASSERT_TRUE(second->settle(5'000'000'000));
  second->release();
  ASSERT_TRUE(holdEnded());
  std::this_thread::sleep_for(300ms);
  robot_->send(kSpace, false);
  robot_->sync();
  if (std::chrono::steady_clock::now() - spaceDown >= delay) GTEST_SKIP() << "the space was held past the delay";
  ASSERT_TRUE(window_->waitForText("plain", "a b ", 5s)) << "the space types once: «" << window_->text("plain") << "»";
  std::this_thread::sleep_for(300ms);
  window_->poll();
  EXPECT_EQ(window_->text("plain"), "a b ");
}

// A hot key's hold, asked for from another thread while a key is down: it begins when the key is
// up, and the user's keys typed then wait for the program's typing. One let go before it began
// never begins; one whose keys stay down is given up.
TEST_F(LinuxKeyboardHoldX11, AHoldAskedForWhileAKeyIsDownBeginsOnceItIsUp) {
  ASSERT_NO_FATAL_FAILURE(start(false));
  const auto shiftDown = [&] {
    const int before = holds_->seen;
    robot_->send(kShift, true);
    robot_->sync();
    return testing::eventually([&] { return holds_->seen > before; }, 5s);
  };
  ASSERT_TRUE(shiftDown());
  auto hold = holds_->tap().holdKeysOnceUp(5'000'000'000, 5'000'000'000);
  ASSERT_TRUE(hold);
  EXPECT_EQ(hold->settle(100'000'000), std::nullopt) << "not while Shift is down";
  robot_->send(kShift, false);
  robot_->sync();
  EXPECT_EQ(hold->settle(5'000'000'000), std::optional<std::int64_t>(0));
  const Typist user = this->user();
  user.type(kB);
  ASSERT_NO_FATAL_FAILURE(programTypes("xyz"));
  EXPECT_TRUE(window_->waitForText("plain", "xyz", 5s));
  hold->release();
  EXPECT_TRUE(window_->waitForText("plain", "xyzb", 5s)) << "the user's key comes after the program's";

  // Let go of before the key came up: nothing is held.
  ASSERT_TRUE(shiftDown());
  hold = holds_->tap().holdKeysOnceUp(5'000'000'000, 5'000'000'000);
  hold->release();
  robot_->send(kShift, false);
  user.type(kC);
  EXPECT_TRUE(window_->waitForText("plain", "xyzbc", 5s));
  EXPECT_FALSE(hold->holding());

  // A key that stays down past the wait: given up.
  ASSERT_TRUE(shiftDown());
  hold = holds_->tap().holdKeysOnceUp(5'000'000'000, 200'000'000);
  EXPECT_EQ(hold->settle(2'000'000'000), std::nullopt);
  robot_->send(kShift, false);
  user.type(kD);
  EXPECT_TRUE(window_->waitForText("plain", "xyzbcd", 5s));
  EXPECT_FALSE(hold->holding());
}

// GTK follows every keyboard's focus as if there were one: it must never see the program's
// keyboard or a hold take the focus from its window. A paste goes the way of any other key.
TEST_F(LinuxKeyboardHoldX11, AGtkFieldKeepsTheFocusThroughAHoldAndTheProgramsTypingAndPaste) {
  ASSERT_NO_FATAL_FAILURE(start(true));
  auto clipboard = desktop_->copyToClipboard("P");
  ASSERT_TRUE(clipboard) << clipboard.error();
  const Typist user = this->user();
  user.type(kA);
  user.type(kSpace);
  ASSERT_TRUE(testing::eventually([&] { return holds_->current() != nullptr; }, 5s));
  ASSERT_EQ(holds_->current()->settle(5'000'000'000), std::optional<std::int64_t>(0));
  user.type(kB);
  auto program = poster_->createSource(0);
  ASSERT_TRUE(program);
  using K = SyntheticKeyEvent::Kind;
  constexpr std::uint16_t kMacV = 0x09;
  EXPECT_TRUE(program->post(SyntheticKeyEvent{K::keyDown, 0x4B, 0, "xy", 0}, EventTapLocation::hid));
  EXPECT_TRUE(program->post(SyntheticKeyEvent{K::keyUp, 0x4B, 0, "", 0}, EventTapLocation::hid));
  EXPECT_TRUE(program->post(SyntheticKeyEvent{K::keyDown, kMacV, EventFlags::control, "", 0}, EventTapLocation::hid));
  EXPECT_TRUE(program->post(SyntheticKeyEvent{K::keyUp, kMacV, EventFlags::control, "", 0}, EventTapLocation::hid));
  EXPECT_TRUE(window_->waitForText("plain", "a xyP", 5s)) << window_->text("plain");
  holds_->current()->release();
  EXPECT_TRUE(window_->waitForText("plain", "a xyPb", 5s)) << window_->text("plain");

  // After the program's keyboard rested.
  std::this_thread::sleep_for(400ms);
  window_->poll();
  EXPECT_EQ(window_->focusLosses(), 0);
  EXPECT_EQ(focus_->losses(), std::vector<std::string>{});
}

// A desktop with a window manager and the test window, its field "plain" with the focus.
struct PlainDesktop {
  std::unique_ptr<testing::TestDesktop> desktop;
  std::unique_ptr<testing::TestWindowProcess> window;
};
void startPlainDesktop(PlainDesktop& out) {
  auto options = testing::TestDesktopOptions::threeLanguageKeyboard();
  options.windowManager = true;
  auto started = testing::TestDesktop::start(options);
  ASSERT_TRUE(started) << started.error();
  out.desktop = std::move(started.value());
  auto window = testing::TestWindowProcess::start(out.desktop->environment(), {"plain"});
  ASSERT_TRUE(window) << window.error();
  out.window = std::move(window.value());
  ASSERT_TRUE(out.window->waitForFocus("plain", 5s) || out.window->focused() == "plain");
}

TEST(LinuxKeyboardHold, TheCoreXTestKeyboardsKeysAreNeverHeld) {
  PlainDesktop plain;
  ASSERT_NO_FATAL_FAILURE(startPlainDesktop(plain));
  auto& desktop = plain.desktop;
  auto& window = plain.window;
  LinuxKeyEventSource::Options listening;
  listening.display = desktop->display();
  LinuxKeyEventSource source(listening);
  SpaceHolds holds(source);
  ASSERT_TRUE(holds.ready());
  holds.sinceNS = 0;
  auto robot = testing::TypingRobot::onCoreXTestKeyboard(desktop->display());
  ASSERT_TRUE(robot) << robot.error();
  const Typist user{*robot.value()};

  // The program types through the same XTest keyboard: its word is left as typed, and every key
  // arrives.
  user.type(kF);
  user.type(kSpace);
  user.type(kE);
  ASSERT_TRUE(testing::eventually([&] { return holds.current() != nullptr; }, 5s));
  EXPECT_EQ(holds.current()->settle(1'000'000'000), std::nullopt);
  EXPECT_FALSE(holds.current()->holding());
  EXPECT_TRUE(window->waitForText("plain", "f e", 5s)) << window->text("plain");
}

// A key the user's keyboard sent as the hold ended reaches the hold after it (the server took it
// before the ungrab): that keyboard has counted it already, off the core keyboard, so it is let
// go of there first and then typed; let go of late too, it is let go of.
TEST(LinuxKeyboardHold, AKeyThatReachesTheHoldAfterItEndedIsTypedOnce) {
  PlainDesktop plain;
  ASSERT_NO_FATAL_FAILURE(startPlainDesktop(plain));
  auto& desktop = plain.desktop;
  auto& window = plain.window;
  auto robot = testing::TypingRobot::onCoreKeyboard(desktop->display());
  ASSERT_TRUE(robot) << robot.error();
  const std::uint16_t keyboard = robot.value()->deviceKeyboardID();
  ASSERT_NE(keyboard, 0);
  auto connection = x11::X11Connection::open(desktop->display());
  ASSERT_TRUE(connection);
  LinuxKeyboardHold hold(*connection, {});

  // The keyboard off the core keyboard takes the press of b, as it does under a hold.
  auto other = x11::X11Connection::open(desktop->display());
  ASSERT_TRUE(other);
  xcb_connection_t* c = other->get();
  ASSERT_TRUE(grabKeyboard(c, other->root(), keyboard));
  robot.value()->send(kB, true);
  robot.value()->sync();
  xcb_input_xi_ungrab_device(c, XCB_CURRENT_TIME, keyboard);
  (void)makeUniqueCPtr(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  std::this_thread::sleep_for(100ms);
  window->poll();
  ASSERT_EQ(window->text("plain"), "") << "the press went to the grab alone";

  hold.captured(keyboard, kB, true);
  hold.captured(keyboard, kB, false);
  EXPECT_TRUE(window->waitForText("plain", "b", 5s)) << window->text("plain");
  const Typist user{*robot.value()};
  user.type(kC);
  user.type(kB);
  EXPECT_TRUE(window->waitForText("plain", "bcb", 5s)) << "no key stays down: " << window->text("plain");
}

// Keys given back at once at a hold's end may hold a word's end and keys after it: the next hold,
// begun at the word before's end, is still being taken when that end arrives. That word's end
// finds a hold on and is not held by a hold of its own, but every key after it that the server
// took after the hold's grabs is held by that hold: the hold becomes the later word's once the
// word before lets go of it (a word whose keys got past it is left as typed), and counts the keys
// after the end that got past; a third word's end meanwhile follows the later word, unless let go
// of before its turn (left alone): then the hold ends with the later word.
TEST(LinuxKeyboardHold, AWordEndingWhileTheHoldForTheWordBeforeIsTakenGetsThatHoldOnceLetGoOf) {
  PlainDesktop plain;
  ASSERT_NO_FATAL_FAILURE(startPlainDesktop(plain));
  auto robot = testing::TypingRobot::onCoreKeyboard(plain.desktop->display());
  ASSERT_TRUE(robot) << robot.error();
  const std::uint16_t keyboard = robot.value()->deviceKeyboardID();
  auto connection = x11::X11Connection::open(plain.desktop->display());
  ASSERT_TRUE(connection);
  LinuxKeyboardHold hold(*connection, {});
  const auto taken = [&] {
    auto other = x11::X11Connection::open(plain.desktop->display());
    const bool free = other && grabKeyboard(other->get(), other->root(), keyboard);
    if (free) xcb_input_xi_ungrab_device(other->get(), XCB_CURRENT_TIME, keyboard);
    if (other) {
      (void)makeUniqueCPtr(xcb_get_input_focus_reply(other->get(), xcb_get_input_focus(other->get()), nullptr));
    }
    return !free;
  };
  constexpr std::uint64_t limit = 5'000'000'000;

  const auto before = hold.begin(limit, 1);
  // The later word's end (numbered before the grabs), a key after it, a third word's end.
  hold.pressed(kCoreKeyboard, keyboard, 1, 1);
  const auto later = hold.begin(limit, 1);
  hold.pressed(kCoreKeyboard, keyboard, 2, 2);
  hold.pressed(kCoreKeyboard, keyboard, 3, 3);
  const auto third = hold.begin(limit, 1);
  (void)makeUniqueCPtr(xcb_get_input_focus_reply(connection->get(), xcb_get_input_focus(connection->get()), nullptr));
  ASSERT_TRUE(testing::eventually([&] { return hold.collect(); }, 5s));
  hold.settleIfAnswered();
  EXPECT_EQ(before->settle(0), 3) << "all got past the word before's hold";
  EXPECT_EQ(later->settle(0), std::nullopt) << "not the later word's yet";
  EXPECT_FALSE(later->holding());

  third->release();
  before->release();
  EXPECT_EQ(later->settle(1'000'000'000), 2) << "the key after its end and the third word's end got past";
  EXPECT_TRUE(later->holding());
  EXPECT_FALSE(before->holding());
  EXPECT_TRUE(taken()) << "the keys after the later word's end stay held";
  later->release();
  EXPECT_FALSE(later->holding());
  EXPECT_FALSE(third->holding());
  EXPECT_FALSE(taken()) << "the third word was let go of before its turn";
}

}  // namespace
}  // namespace morvelt::linux_desktop
