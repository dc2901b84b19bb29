// Listening with XInput2 and posting with XTest on a headless desktop, through the core
// keyboard.

#include <gtest/gtest.h>

#include <unistd.h>
#include <xcb/xinput.h>
#include <xcb/xtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/Base/InMemoryClock.h"
#include "Platform/Keyboard/KeyCodes.h"
#include "Platform/Linux/Desktop/HeldKeyRecord.h"
#include "Platform/Linux/Desktop/LinuxKeyEventPoster.h"
#include "Platform/Linux/Desktop/LinuxKeyEventSource.h"
#include "Platform/Linux/Desktop/OwnEventRecord.h"
#include "Platform/Linux/Desktop/XInput.h"
#include "Platform/Linux/X11/X11Connection.h"
#include "Platform/Linux/X11/XcbKeyboard.h"
#include "support/Eventually.h"
#include "support/Process.h"
#include "support/TestDesktop.h"
#include "support/TestWindowProcess.h"

namespace morvelt::linux_desktop {
namespace {

using namespace std::chrono_literals;
using testing::TestDesktop;
using testing::TestDesktopOptions;
using testing::TestWindowProcess;

constexpr std::uint64_t kEverything = 0x2001C0A;

// Collects what a tap reports.
class Collector {
 public:
  void operator()(const TapEvent& e) {
    std::lock_guard lock(mutex_);
    events_.push_back(e);
    changed_.notify_all();
  }
  bool waitFor(const std::function<bool(const std::vector<TapEvent>&)>& done, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return done(events_); });
  }
  std::vector<TapEvent> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<TapEvent> events_;
};

bool hasKey(const std::vector<TapEvent>& events, std::uint32_t type, std::uint16_t keyCode) {
  return std::any_of(events.begin(), events.end(),
                     [&](const TapEvent& e) { return e.type == type && e.keyCode == keyCode; });
}

class LinuxKeyEventsX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    auto options = TestDesktopOptions::threeLanguageKeyboard();
    options.windowManager = true;
    auto started = TestDesktop::start(options);
    ASSERT_TRUE(started) << started.error();
    desktop_ = std::move(started.value());
    record_ = std::make_shared<OwnEventRecord>();
  }

  std::unique_ptr<KeyEventTap> tap(Collector& into) {
    LinuxKeyEventSource::Options o;
    o.display = desktop_->display();
    o.ownEvents = record_;
    LinuxKeyEventSource source(o);
    auto t = source.createListenOnlyTap(kEverything, "com.morvelt.keytap", [&into](const TapEvent& e) { into(e); });
    if (t) t->setEnabled(true);
    return t;
  }
  // Whether the window manager gave `window` the keyboard's focus in time: on a busy desktop it
  // does so some time after the window focused its field, and keys typed before then went to no
  // window.
  [[nodiscard]] bool focusedByWindowManager(const TestWindowProcess& window) const {
    return testing::eventually(
        [&] {
          const std::string active = desktop_->activeWindow();
          return !active.empty() &&
                 desktop_->xdotool({"getwindowpid", active}).output == std::to_string(window.pid()) + "\n";
        },
        20s);
  }
  LinuxKeyEventPoster::Options posterOptions() const {
    LinuxKeyEventPoster::Options o;
    o.display = desktop_->display();
    o.ownEvents = record_;
    return o;
  }

  std::unique_ptr<TestDesktop> desktop_;
  std::shared_ptr<OwnEventRecord> record_;
};

// The program adds no keyboard to the server (Chromium would take keys from the last one alone),
// and takes away the pairs an earlier version of it left there when it was killed, not those of
// a copy still running (it claims its pair).
TEST_F(LinuxKeyEventsX11, KeyboardsAnEarlierVersionLeftGoAndARunningCopysStay) {
  auto connection = x11::X11Connection::open(desktop_->display());
  ASSERT_TRUE(connection && hasXInput22(*connection));
  const auto keyboardsNamed = [&](const std::string& name) {
    std::vector<std::uint16_t> ids;
    for (const InputDevice& d : inputDevices(*connection)) {
      if (d.use == InputDevice::Use::masterKeyboard && d.name == name + " keyboard") ids.push_back(d.id);
    }
    return ids;
  };
  ASSERT_TRUE(addMaster(*connection, "morvelt"));
  ASSERT_TRUE(addMaster(*connection, "morvelt 2"));
  ASSERT_TRUE(addMaster(*connection, "someone else"));
  const auto running = keyboardsNamed("morvelt 2");
  ASSERT_EQ(running.size(), 1u);
  auto claimer = x11::X11Connection::open(desktop_->display());
  ASSERT_TRUE(claimer);
  const xcb_window_t holder = claimer->createInputWindow(0);
  xcb_set_selection_owner(claimer->get(), holder, claimer->atom("_MORVELT_KEYBOARD_" + std::to_string(running.front())),
                          XCB_CURRENT_TIME);
  (void)makeUniqueCPtr(xcb_get_input_focus_reply(claimer->get(), xcb_get_input_focus(claimer->get()), nullptr));

  EXPECT_EQ(removeLeftoverKeyboards(*connection, "morvelt"), 1);
  EXPECT_TRUE(keyboardsNamed("morvelt").empty());
  EXPECT_EQ(keyboardsNamed("morvelt 2"), running);
  EXPECT_EQ(keyboardsNamed("someone else").size(), 1u);

  // Typing adds none.
  LinuxKeyEventPoster poster(posterOptions());
  auto source = poster.createSource(0);
  ASSERT_TRUE(source);
  ASSERT_TRUE(
      source->post(SyntheticKeyEvent{SyntheticKeyEvent::Kind::keyDown, 0, 0, "привіт", 0}, EventTapLocation::hid));
  ASSERT_TRUE(source->post(SyntheticKeyEvent{SyntheticKeyEvent::Kind::keyUp, 0, 0, "", 0}, EventTapLocation::hid));
  poster.sync();
  std::size_t masters = 0;
  for (const InputDevice& d : inputDevices(*connection)) masters += d.use == InputDevice::Use::masterKeyboard ? 1 : 0;
  EXPECT_EQ(masters, 3u) << "the core keyboard, the running copy's and someone else's";
}

// A program killed in the middle of its typing leaves its keys down on the core XTest keyboard;
// the next one lets go of those it recorded, and of no key another client holds there.
TEST_F(LinuxKeyEventsX11, AtStartOnlyTheKeysAKilledPredecessorRecordedAreLetGo) {
  auto connection = x11::X11Connection::open(desktop_->display());
  ASSERT_TRUE(connection);
  xcb_connection_t* c = connection->get();
  ASSERT_TRUE(x11::setUpXkb(c));
  ASSERT_EQ(desktop_->xdotool({"keydown", "Shift_L"}).exitStatus, 0);
  const xcb_atom_t record = connection->atom(HeldKeyRecord::property);
  {
    // The predecessor, from a connection of its own that goes as the program's did: its Control
    // down, and recorded.
    auto killed = x11::X11Connection::open(desktop_->display());
    ASSERT_TRUE(killed);
    constexpr std::uint8_t controlL = 37;
    xcb_test_fake_input(killed->get(), XCB_KEY_PRESS, controlL, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_change_property(killed->get(), XCB_PROP_MODE_REPLACE, killed->root(), record, XCB_ATOM_CARDINAL, 8, 1,
                        &controlL);
    (void)makeUniqueCPtr(xcb_get_input_focus_reply(killed->get(), xcb_get_input_focus(killed->get()), nullptr));
  }
  const auto mods = [&] {
    const auto state = x11::xkbState(c);
    return state ? state->baseMods : 0;
  };
  ASSERT_EQ(mods() & (XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL), XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL);

  LinuxKeyEventPoster poster(posterOptions());
  poster.sync();
  EXPECT_EQ(mods() & XCB_MOD_MASK_CONTROL, 0) << "the predecessor's Control stays down";
  EXPECT_NE(mods() & XCB_MOD_MASK_SHIFT, 0) << "the Shift another client holds was let go of";
  const auto left = makeUniqueCPtr(
      xcb_get_property_reply(c, xcb_get_property(c, 0, connection->root(), record, XCB_ATOM_ANY, 0, 64), nullptr));
  ASSERT_TRUE(left);
  EXPECT_EQ(left->type, XCB_ATOM_NONE) << "the predecessor's record stays";
  desktop_->xdotool({"keyup", "Shift_L"});
}

TEST_F(LinuxKeyEventsX11, AnotherClientsTypingIsInputWithKeyCodesAndFlags) {
  Collector seen;
  auto t = tap(seen);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->reportedMask(), kEverything);
  ASSERT_EQ(desktop_->xdotool({"type", "--delay", "5", "Ab "}).exitStatus, 0);
  ASSERT_TRUE(seen.waitFor([](const auto& ev) { return hasKey(ev, EventType::keyUp, 0x31); }, 10s));

  const auto events = seen.events();
  std::vector<TapEvent> downs;
  for (const auto& e : events) {
    EXPECT_EQ(e.sourcePID, 0);
    EXPECT_EQ(e.sourceUserData, 0);
    EXPECT_GT(e.timestampNS, 0u);
    if (e.type == EventType::keyDown) downs.push_back(e);
  }
  ASSERT_EQ(downs.size(), 3u);
  EXPECT_EQ(downs[0].keyCode, 0x00);  // A, typed with Shift
  EXPECT_EQ(downs[0].flags & EventFlags::shift, EventFlags::shift);
  EXPECT_EQ(downs[1].keyCode, 0x0B);  // b, without
  EXPECT_EQ(downs[1].flags & EventFlags::shift, 0u);
  EXPECT_EQ(downs[2].keyCode, 0x31);  // space
  EXPECT_LE(downs[0].timestampNS, downs[1].timestampNS);
  // Shift itself is a modifier change on the left Shift key, first down then up.
  EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const TapEvent& e) {
    return e.type == EventType::flagsChanged && e.keyCode == 0x38 && (e.flags & EventFlags::shift) != 0;
  }));
}

TEST_F(LinuxKeyEventsX11, CapsLockAndMouseButtonsAreReported) {
  Collector seen;
  auto t = tap(seen);
  ASSERT_TRUE(t);
  ASSERT_EQ(desktop_->xdotool({"key", "Caps_Lock", "a", "Caps_Lock"}).exitStatus, 0);
  ASSERT_EQ(desktop_->xdotool({"click", "1", "click", "3", "click", "2", "click", "4"}).exitStatus, 0);
  ASSERT_TRUE(seen.waitFor(
      [](const auto& ev) {
        return std::any_of(ev.begin(), ev.end(), [](const TapEvent& e) { return e.type == EventType::otherMouseDown; });
      },
      10s));
  const auto events = seen.events();
  const auto a = std::find_if(events.begin(), events.end(),
                              [](const TapEvent& e) { return e.type == EventType::keyDown && e.keyCode == 0x00; });
  ASSERT_NE(a, events.end());
  EXPECT_EQ(a->flags & EventFlags::capsLock, EventFlags::capsLock);
  std::vector<std::uint32_t> mouse;
  for (const auto& e : events) {
    if (e.type == EventType::leftMouseDown || e.type == EventType::rightMouseDown ||
        e.type == EventType::otherMouseDown) {
      mouse.push_back(e.type);
    }
  }
  // The wheel step (button 4) is not a press.
  EXPECT_EQ(mouse, (std::vector<std::uint32_t>{EventType::leftMouseDown, EventType::rightMouseDown,
                                               EventType::otherMouseDown}));
}

TEST_F(LinuxKeyEventsX11, OwnPostsComeBackWithTheirTagAndOthersDoNot) {
  Collector seen;
  auto t = tap(seen);
  ASSERT_TRUE(t);
  LinuxKeyEventPoster poster(posterOptions());
  ASSERT_TRUE(poster.available());
  auto source = poster.createSource(0x4D56000000000000LL);
  ASSERT_TRUE(source);

  // A modifier change that changes nothing (the tap's start-up probe) is still seen.
  SyntheticKeyEvent probe{SyntheticKeyEvent::Kind::flagsChanged, 0, 0, "", 0x4D56000004000000LL};
  ASSERT_TRUE(source->post(probe, EventTapLocation::hid));
  SyntheticKeyEvent down{SyntheticKeyEvent::Kind::keyDown, 0x0B, 0, "", 0};
  SyntheticKeyEvent up{SyntheticKeyEvent::Kind::keyUp, 0x0B, 0, "", 0};
  ASSERT_TRUE(source->post(down, EventTapLocation::hid));
  ASSERT_TRUE(source->post(up, EventTapLocation::hid));
  ASSERT_TRUE(seen.waitFor([](const auto& ev) { return hasKey(ev, EventType::keyUp, 0x0B); }, 10s));

  auto events = seen.events();
  ASSERT_GE(events.size(), 3u);
  for (const auto& e : events) EXPECT_EQ(e.sourcePID, static_cast<std::int64_t>(getpid()));
  EXPECT_EQ(events.front().sourceUserData, 0x4D56000004000000LL);
  // Events without a tag of their own carry the source's.
  EXPECT_EQ(events.back().sourceUserData, 0x4D56000000000000LL);

  // The same key typed by another client is input.
  seen.clear();
  ASSERT_EQ(desktop_->xdotool({"key", "b"}).exitStatus, 0);
  ASSERT_TRUE(seen.waitFor([](const auto& ev) { return hasKey(ev, EventType::keyUp, 0x0B); }, 10s));
  for (const auto& e : seen.events()) {
    EXPECT_EQ(e.sourcePID, 0);
    EXPECT_EQ(e.sourceUserData, 0);
  }

  // The same key typed by another client through the same XTest keyboard at the same moment as
  // the program's is told apart by what the program recorded.
  seen.clear();
  ASSERT_TRUE(source->post(down, EventTapLocation::hid));
  ASSERT_TRUE(source->post(up, EventTapLocation::hid));
  ASSERT_EQ(desktop_->xdotool({"key", "b"}).exitStatus, 0);
  ASSERT_TRUE(seen.waitFor(
      [](const auto& ev) {
        return std::count_if(ev.begin(), ev.end(),
                             [](const TapEvent& e) { return e.type == EventType::keyUp && e.keyCode == 0x0B; }) == 2;
      },
      10s));
  int ours = 0;
  int others = 0;
  for (const auto& e : seen.events()) (e.sourcePID == static_cast<std::int64_t>(getpid()) ? ours : others) += 1;
  EXPECT_EQ(ours, 2);
  EXPECT_EQ(others, 2);
}

TEST_F(LinuxKeyEventsX11, TextIsTypedInAnyGroupAndControlCharactersAreRefused) {
  auto window = TestWindowProcess::start(desktop_->environment(), {"plain"});
  ASSERT_TRUE(window) << window.error();
  ASSERT_TRUE(focusedByWindowManager(*window.value()));
  Collector seen;
  auto t = tap(seen);
  ASSERT_TRUE(t);
  LinuxKeyEventPoster poster(posterOptions());
  auto source = poster.createSource(0x4D56000000000000LL);
  ASSERT_TRUE(source);
  EXPECT_GE(poster.spareKeycodeCount(), 4u);

  const auto type = [&](const std::string& text) {
    SyntheticKeyEvent e{SyntheticKeyEvent::Kind::keyDown, 0, 0, text, 0};
    const bool made = source->post(e, EventTapLocation::hid);
    SyntheticKeyEvent up{SyntheticKeyEvent::Kind::keyUp, 0, 0, "", 0};
    source->post(up, EventTapLocation::hid);
    return made;
  };
  // On the US group: Latin letters on their keys, Cyrillic and an emoji on remapped keys.
  ASSERT_TRUE(type("Hi, "));
  ASSERT_TRUE(type("привіт ї😀"));
  EXPECT_TRUE(window.value()->waitForText("plain", "Hi, привіт ї😀", 10s)) << window.value()->text("plain");

  // With the Ukrainian group locked the same text comes out, and the user's group stays.
  auto keyboard = x11::XcbKeyboard::connect(desktop_->display());
  ASSERT_TRUE(keyboard);
  ASSERT_TRUE(keyboard->lockGroup(1));
  ASSERT_TRUE(type(" Ok ґ"));
  EXPECT_TRUE(window.value()->waitForText("plain", "Hi, привіт ї😀 Ok ґ", 10s)) << window.value()->text("plain");
  EXPECT_EQ(keyboard->currentGroup(), std::optional<std::uint32_t>(1));
  ASSERT_TRUE(keyboard->lockGroup(0));
  const std::string typed = window.value()->text("plain");

  // A tab (or any control character) is not typed at all.
  EXPECT_FALSE(type("a\tb"));
  window.value()->poll(300ms);
  EXPECT_EQ(window.value()->text("plain"), typed);

  // Every key it took to type the texts is the program's own.
  for (const auto& e : seen.events()) {
    EXPECT_EQ(e.sourcePID, static_cast<std::int64_t>(getpid())) << e.keyCode;
    EXPECT_EQ(e.sourceUserData, 0x4D56000000000000LL);
  }

  // The spare keys get their symbols back.
  poster.restoreRemappedKeys();
  const auto map = testing::runProgram("/usr/bin/xkbcomp", {"-xkb", desktop_->display(), "-"}, desktop_->environment());
  ASSERT_EQ(map.exitStatus, 0) << map.errors;
  EXPECT_EQ(map.output.find("U1F600"), std::string::npos);
}

// The program types another layout's characters with that layout's group locked for a moment:
// whoever reads the group to know the user's layout meanwhile (the layout catalog, whose change of
// layout drops the word being typed) reads the user's, never the program's.
TEST_F(LinuxKeyEventsX11, TheUsersGroupIsReadAsTheUsersWhileTheProgramTypesInAnother) {
  auto window = TestWindowProcess::start(desktop_->environment(), {"plain"});
  ASSERT_TRUE(window) << window.error();
  ASSERT_TRUE(focusedByWindowManager(*window.value()));
  LinuxKeyEventPoster poster(posterOptions());
  auto source = poster.createSource(0x4D56000000000000LL);
  ASSERT_TRUE(source);
  auto reader = x11::XcbKeyboard::connect(desktop_->display());
  ASSERT_TRUE(reader);
  std::atomic<bool> typing{true};
  std::atomic<int> reads{0};
  std::atomic<int> others{0};
  std::thread watcher([&] {
    while (typing.load()) {
      if (reader->currentGroup() != std::optional<std::uint32_t>(0)) ++others;
      ++reads;
    }
  });
  std::string expected;
  for (int i = 0; i < 30; ++i) {
    SyntheticKeyEvent e{SyntheticKeyEvent::Kind::keyDown, 0, 0, "привіт ", 0};
    ASSERT_TRUE(source->post(e, EventTapLocation::hid));
    SyntheticKeyEvent up{SyntheticKeyEvent::Kind::keyUp, 0, 0, "", 0};
    source->post(up, EventTapLocation::hid);
    expected += "привіт ";
  }
  // 210 characters of another group, each with the group locked for it: half a minute on a
  // desktop starved three times over.
  EXPECT_TRUE(window.value()->waitForText("plain", expected, 30s)) << window.value()->text("plain");
  typing = false;
  watcher.join();
  EXPECT_GT(reads.load(), 30);
  EXPECT_EQ(others.load(), 0) << "of " << reads.load() << " reads";
}

TEST_F(LinuxKeyEventsX11, ShiftAndLeftSelectWhatTheTextReplaces) {
  auto window = TestWindowProcess::start(desktop_->environment(), {"plain"});
  ASSERT_TRUE(window) << window.error();
  ASSERT_TRUE(focusedByWindowManager(*window.value()));
  LinuxKeyEventPoster poster(posterOptions());
  auto source = poster.createSource(0x4D56000000000000LL);
  ASSERT_TRUE(source);
  ASSERT_EQ(desktop_->xdotool({"type", "--delay", "5", "ghbdsn"}).exitStatus, 0);
  ASSERT_TRUE(window.value()->waitForText("plain", "ghbdsn", 10s));

  const auto send = [&](SyntheticKeyEvent::Kind kind, std::uint16_t key, std::uint64_t flags, std::string text = {}) {
    return source->post(SyntheticKeyEvent{kind, key, flags, std::move(text), 0}, EventTapLocation::hid);
  };
  using K = SyntheticKeyEvent::Kind;
  ASSERT_TRUE(send(K::flagsChanged, 105, EventFlags::shift));
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(send(K::keyDown, 123, EventFlags::shift));
    ASSERT_TRUE(send(K::keyUp, 123, EventFlags::shift));
  }
  ASSERT_TRUE(send(K::flagsChanged, 105, 0));
  ASSERT_TRUE(send(K::keyDown, 0, 0, "привіт"));
  ASSERT_TRUE(send(K::keyUp, 0, 0));
  EXPECT_TRUE(window.value()->waitForText("plain", "привіт", 10s)) << window.value()->text("plain");
  // Shift is not left down.
  EXPECT_EQ(poster.currentModifierFlags() & EventFlags::shift, 0u);
}

// A key the program is slow to let go of (its process held up on a busy machine) types once:
// the program's keys never repeat, an arrow's repeat would move the caret under the selection.
TEST_F(LinuxKeyEventsX11, AKeyLetGoOfLateTypesOnce) {
  auto window = TestWindowProcess::start(desktop_->environment(), {"plain"});
  ASSERT_TRUE(window) << window.error();
  ASSERT_TRUE(focusedByWindowManager(*window.value()));
  LinuxKeyEventPoster poster(posterOptions());
  auto source = poster.createSource(0x4D56000000000000LL);
  ASSERT_TRUE(source);
  using K = SyntheticKeyEvent::Kind;
  constexpr std::uint16_t kMacA = 0x00;
  ASSERT_TRUE(source->post(SyntheticKeyEvent{K::keyDown, kMacA, 0, "", 0}, EventTapLocation::hid));
  std::this_thread::sleep_for(1200ms);  // past the server's delay before a held key repeats
  ASSERT_TRUE(source->post(SyntheticKeyEvent{K::keyUp, kMacA, 0, "", 0}, EventTapLocation::hid));
  ASSERT_TRUE(source->post(SyntheticKeyEvent{K::keyDown, 0, 0, "b", 0}, EventTapLocation::hid));
  ASSERT_TRUE(source->post(SyntheticKeyEvent{K::keyUp, 0, 0, "", 0}, EventTapLocation::hid));
  ASSERT_TRUE(window.value()->waitForText("plain", "ab", 10s)) << window.value()->text("plain");
}

// What the program types changes no keymap that other clients follow: the server tells every
// client that asks of any keyboard's keymap change (the own keyboard's too), and a window
// manager answers each notice by grabbing its key bindings again (openbox: hundreds of round
// trips). A desktop that heard of one at every key fell so far behind that a window of a new
// process, started right after the window typed into closed, never got the focus.
TEST_F(LinuxKeyEventsX11, TypingTellsOtherClientsOfNoKeymapChangeAndNewWindowsTakeTheFocus) {
  auto listener = x11::X11Connection::open(desktop_->display());
  ASSERT_TRUE(listener);
  xcb_connection_t* c = listener->get();
  const auto xkb = x11::setUpXkb(c);
  ASSERT_TRUE(xkb);
  ASSERT_TRUE(x11::selectXkbEvents(
      c, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY,
      XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP, 0, true));
  // The keymap notices the listener got (a round trip: all that the server sent before).
  const auto notices = [&] {
    (void)makeUniqueCPtr(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    int count = 0;
    while (const auto event = makeUniqueCPtr(xcb_poll_for_event(c))) {
      if ((event->response_type & 0x7F) == xkb->firstEvent) ++count;
    }
    return count;
  };
  LinuxKeyEventPoster poster(posterOptions());
  auto source = poster.createSource(0x4D56000000000000LL);
  ASSERT_TRUE(source);
  const auto type = [&](const std::string& text) {
    return source->post(SyntheticKeyEvent{SyntheticKeyEvent::Kind::keyDown, 0, 0, text, 0}, EventTapLocation::hid) &&
           source->post(SyntheticKeyEvent{SyntheticKeyEvent::Kind::keyUp, 0, 0, "", 0}, EventTapLocation::hid);
  };
  auto window = TestWindowProcess::start(desktop_->environment(), {"plain"});
  ASSERT_TRUE(window) << window.error();
  ASSERT_TRUE(focusedByWindowManager(*window.value()));
  // The program reads the keymap when it first types.
  ASSERT_TRUE(type("a"));
  ASSERT_TRUE(window.value()->waitForText("plain", "a", 10s));
  poster.sync();
  (void)notices();
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("window " + std::to_string(round + 1));
    // Letters of all three groups, and a key with Shift.
    for (const char* text : {"Hi, ", "привіт ", "ёж"}) ASSERT_TRUE(type(text));
    ASSERT_TRUE(source->post(SyntheticKeyEvent{SyntheticKeyEvent::Kind::keyDown, 123, EventFlags::shift, "", 0},
                             EventTapLocation::hid));
    ASSERT_TRUE(source->post(SyntheticKeyEvent{SyntheticKeyEvent::Kind::keyUp, 123, EventFlags::shift, "", 0},
                             EventTapLocation::hid));
    ASSERT_TRUE(window.value()->waitForText("plain", round == 0 ? "aHi, привіт ёж" : "Hi, привіт ёж", 10s))
        << window.value()->text("plain");
    poster.sync();
    EXPECT_EQ(notices(), 0);
    window.value().reset();
    window = TestWindowProcess::start(desktop_->environment(), {"plain"});
    ASSERT_TRUE(window) << window.error();
  }
}

// With the focus PointerRoot (no window manager: the core keyboard's keys go to the deepest
// window under the pointer and up from there), the program's keys reach the application under
// the pointer, here with the pointer on xterm's scroll bar, two windows deep.
TEST(LinuxKeyEventsPointerRoot, TheProgramTypesIntoTheDeepestWindowUnderThePointer) {
  auto started = TestDesktop::start(TestDesktopOptions::threeLanguageKeyboard());
  ASSERT_TRUE(started) << started.error();
  const auto desktop = std::move(started.value());
  const auto ready = desktop->home() / "ready";
  const auto line = desktop->home() / "line.txt";
  auto xterm = desktop->launch({"/usr/bin/xterm", "-sb", "-geometry", "40x4+0+0", "-e", "sh", "-c",
                                "touch " + ready.string() + "; IFS= read -r line; printf %s \"$line\" > " +
                                    line.string() + ".part && mv " + line.string() + ".part " + line.string()});
  ASSERT_TRUE(xterm) << xterm.error();
  ASSERT_TRUE(testing::eventually([&] { return std::filesystem::exists(ready); }, 10s));
  ASSERT_EQ(desktop->xdotool({"mousemove", "4", "30"}).exitStatus, 0);  // on its scroll bar
  auto connection = x11::X11Connection::open(desktop->display());
  ASSERT_TRUE(connection);
  xcb_set_input_focus(connection->get(), XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_CURRENT_TIME);
  ASSERT_EQ(focusOf(*connection, clientKeyboard(*connection, inputDevices(*connection)).value_or(0)),
            XCB_INPUT_FOCUS_POINTER_ROOT);

  LinuxKeyEventPoster::Options options;
  options.display = desktop->display();
  LinuxKeyEventPoster poster(options);
  auto source = poster.createSource(0);
  ASSERT_TRUE(source);
  using K = SyntheticKeyEvent::Kind;
  constexpr std::uint16_t kMacReturn = 0x24;
  ASSERT_TRUE(source->post(SyntheticKeyEvent{K::keyDown, 0, 0, "ok", 0}, EventTapLocation::hid));
  ASSERT_TRUE(source->post(SyntheticKeyEvent{K::keyUp, 0, 0, "", 0}, EventTapLocation::hid));
  ASSERT_TRUE(source->post(SyntheticKeyEvent{K::keyDown, kMacReturn, 0, "", 0}, EventTapLocation::hid));
  ASSERT_TRUE(source->post(SyntheticKeyEvent{K::keyUp, kMacReturn, 0, "", 0}, EventTapLocation::hid));
  ASSERT_TRUE(testing::eventually([&] { return std::filesystem::exists(line); }, 10s));
  std::ifstream in(line);
  std::string typed;
  std::getline(in, typed);
  EXPECT_EQ(typed, "ok");
}

TEST_F(LinuxKeyEventsX11, ARepeatingTimerThatFellBehindFiresOnceAndKeepsItsPace) {
  InMemoryClock clock;
  LinuxKeyEventSource source({desktop_->display(), record_, &clock, 0, {}, {}, {}, {}, {}, {}});
  auto t = source.createListenOnlyTap(kEverything, "com.morvelt.keytap", [](const TapEvent&) {});
  ASSERT_TRUE(t);
  std::atomic<int> firings{0};
  const Registration watchdog = t->schedule(2'000'000'000, 2'000'000'000, [&] { ++firings; });
  // Runs on the tap thread after every timer that is due by now.
  const auto settle = [&] {
    std::promise<void> reached;
    const Registration barrier = t->schedule(0, 0, [&] { reached.set_value(); });
    return reached.get_future().wait_for(10s) == std::future_status::ready;
  };

  clock.advanceNanoseconds(10'000'000'000);  // five intervals went by without the thread
  ASSERT_TRUE(settle());
  EXPECT_EQ(firings.load(), 1);
  clock.advanceNanoseconds(1'999'999'999);
  ASSERT_TRUE(settle());
  EXPECT_EQ(firings.load(), 1);
  clock.advanceNanoseconds(1);
  ASSERT_TRUE(settle());
  EXPECT_EQ(firings.load(), 2);
}

}  // namespace
}  // namespace morvelt::linux_desktop
