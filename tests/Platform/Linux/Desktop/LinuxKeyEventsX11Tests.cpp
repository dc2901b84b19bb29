// Listening with XInput2 and posting with XTest on a headless desktop, through the program's
// own keyboard and, where the server gives none, through the core keyboard.

#include <gtest/gtest.h>

#include <unistd.h>
#include <xcb/xinput.h>
#include <xcb/xtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <vector>

#include "Platform/Base/InMemoryClock.h"
#include "Platform/Keyboard/KeyCodes.h"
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
    own_ = OwnKeyboard::add(desktop_->display());
    ASSERT_TRUE(own_);
  }

  // The tap and the poster of a program with its own keyboard, or (`own` false) of one that
  // types through the core keyboard.
  std::unique_ptr<KeyEventTap> tap(Collector& into, bool own = true) {
    LinuxKeyEventSource::Options o{desktop_->display(), record_, nullptr, 0, {}, std::nullopt};
    if (own) o.ownKeyboard = own_->devices();
    LinuxKeyEventSource source(o);
    auto t = source.createListenOnlyTap(kEverything, "com.morvelt.keytap", [&into](const TapEvent& e) { into(e); });
    if (t) t->setEnabled(true);
    return t;
  }
  LinuxKeyEventPoster::Options posterOptions(bool own = true) const {
    LinuxKeyEventPoster::Options o;
    o.display = desktop_->display();
    o.ownEvents = record_;
    if (own) o.ownKeyboard = own_;
    return o;
  }

  std::unique_ptr<TestDesktop> desktop_;
  std::shared_ptr<OwnEventRecord> record_;
  std::shared_ptr<OwnKeyboard> own_;
};

// The program's keyboard leaves the desktop as it was: the rules names the server rewrites when
// a keyboard is added come back, the keymap is the core keyboard's, its focus is PointerRoot,
// its pointer is the program's alone (grabbed, nobody else may take it) and rests over a window
// of the program's, in no application's window. A second running copy makes a pair of its own;
// a pair left by a copy that ended goes.
TEST_F(LinuxKeyEventsX11, TheProgramsKeyboardIsItsOwnAndLeavesTheDesktopAsItWas) {
  auto connection = x11::X11Connection::open(desktop_->display());
  ASSERT_TRUE(connection);
  xcb_connection_t* c = connection->get();
  ASSERT_TRUE(hasXInput22(*connection));
  const auto names = connection->text(connection->root(), connection->atom("_XKB_RULES_NAMES"));
  ASSERT_TRUE(names);
  EXPECT_NE(names->find("us,ua,ru"), std::string::npos) << *names;
  EXPECT_EQ(own_->name(), "morvelt");
  const OwnKeyboard::Devices first = own_->devices();
  ASSERT_TRUE(x11::setUpXkb(c));
  const auto keymap = x11::serverKeymap(c, first.keyboard);
  ASSERT_TRUE(keymap);
  EXPECT_EQ(xkb_keymap_num_layouts(keymap.get()), 3u);
  EXPECT_EQ(focusOf(*connection, first.keyboard), std::optional<xcb_window_t>(XCB_INPUT_FOCUS_POINTER_ROOT));
  const auto at = makeUniqueCPtr(
      xcb_input_xi_query_pointer_reply(c, xcb_input_xi_query_pointer(c, connection->root(), first.pointer), nullptr));
  ASSERT_TRUE(at);
  EXPECT_EQ(at->child, own_->rest().window) << "over the program's own window";
  EXPECT_TRUE(own_->pointerHidden());
  const std::uint32_t nothing = 0;
  const auto grab = makeUniqueCPtr(xcb_input_xi_grab_device_reply(
      c,
      xcb_input_xi_grab_device(c, connection->root(), XCB_CURRENT_TIME, XCB_NONE, first.pointer,
                               XCB_INPUT_GRAB_MODE_22_ASYNC, XCB_INPUT_GRAB_MODE_22_ASYNC, 0, 1, &nothing),
      nullptr));
  ASSERT_TRUE(grab);
  EXPECT_EQ(grab->status, XCB_GRAB_STATUS_ALREADY_GRABBED) << "the program's pointer is its own";

  const auto keyboardsNamed = [&](const std::string& name) {
    std::vector<std::uint16_t> ids;
    for (const InputDevice& d : inputDevices(*connection)) {
      if (d.use == InputDevice::Use::masterKeyboard && d.name == name + " keyboard") ids.push_back(d.id);
    }
    return ids;
  };
  auto second = OwnKeyboard::add(desktop_->display());
  ASSERT_TRUE(second);
  EXPECT_EQ(second->name(), "morvelt 2");
  EXPECT_NE(second->devices().keyboard, first.keyboard);
  EXPECT_EQ(connection->text(connection->root(), connection->atom("_XKB_RULES_NAMES")), names);
  // A pair nobody claims, as a copy that crashed leaves it.
  ASSERT_TRUE(addMaster(*connection, "morvelt 3"));
  const auto stale = keyboardsNamed("morvelt 3");
  ASSERT_EQ(stale.size(), 1u);
  auto third = OwnKeyboard::add(desktop_->display());
  ASSERT_TRUE(third);
  EXPECT_EQ(third->name(), "morvelt 3");
  EXPECT_EQ(keyboardsNamed("morvelt 3"), std::vector<std::uint16_t>{third->devices().keyboard});
  second.reset();
  third.reset();
  EXPECT_TRUE(keyboardsNamed("morvelt 2").empty());
  EXPECT_TRUE(keyboardsNamed("morvelt 3").empty());
  EXPECT_EQ(keyboardsNamed("morvelt"), std::vector<std::uint16_t>{first.keyboard});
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

  // A key of the program's keyboard is the program's even when its record has none of it (long
  // late on a starved desktop).
  seen.clear();
  auto unrecorded = x11::X11Connection::open(desktop_->display());
  ASSERT_TRUE(unrecorded && hasXInput22(*unrecorded));
  xcb_input_xi_set_client_pointer(unrecorded->get(), XCB_NONE, own_->devices().pointer);
  xcb_test_fake_input(unrecorded->get(), XCB_KEY_PRESS, 56, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  xcb_test_fake_input(unrecorded->get(), XCB_KEY_RELEASE, 56, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  xcb_flush(unrecorded->get());
  ASSERT_TRUE(seen.waitFor([](const auto& ev) { return hasKey(ev, EventType::keyUp, 0x0B); }, 10s));
  for (const auto& e : seen.events()) EXPECT_EQ(e.sourcePID, static_cast<std::int64_t>(getpid()));
}

TEST_F(LinuxKeyEventsX11, TextIsTypedInAnyGroupAndControlCharactersAreRefused) {
  for (const bool own : {true, false}) {
    SCOPED_TRACE(own ? "through the program's own keyboard" : "through the core keyboard");
    auto window = TestWindowProcess::start(desktop_->environment(), {"plain"});
    ASSERT_TRUE(window) << window.error();
    Collector seen;
    auto t = tap(seen, own);
    ASSERT_TRUE(t);
    LinuxKeyEventPoster poster(posterOptions(own));
    EXPECT_EQ(poster.typesThroughOwnKeyboard(), own);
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
    if (own) {
      // A Shift the user holds does not reach the program's keys.
      ASSERT_EQ(desktop_->xdotool({"keydown", "Shift_L"}).exitStatus, 0);
      ASSERT_TRUE(type(" ok"));
      EXPECT_TRUE(window.value()->waitForText("plain", "Hi, привіт ї😀 Ok ґ ok", 10s)) << window.value()->text("plain");
      ASSERT_EQ(desktop_->xdotool({"keyup", "Shift_L"}).exitStatus, 0);
    }
    const std::string typed = window.value()->text("plain");

    // A tab (or any control character) is not typed at all.
    EXPECT_FALSE(type("a\tb"));
    window.value()->poll(300ms);
    EXPECT_EQ(window.value()->text("plain"), typed);

    // Every key it took to type the texts is the program's own.
    for (const auto& e : seen.events()) {
      if (e.sourcePID == 0 && (e.type == EventType::flagsChanged || e.keyCode == 0x38)) continue;  // the user's Shift
      EXPECT_EQ(e.sourcePID, static_cast<std::int64_t>(getpid())) << e.keyCode;
      EXPECT_EQ(e.sourceUserData, 0x4D56000000000000LL);
    }

    // The spare keys get their symbols back.
    poster.restoreRemappedKeys();
    const auto map = testing::runProgram("/usr/bin/xkbcomp", {"-xkb", desktop_->display(), "-"},
                                         desktop_->environment());
    ASSERT_EQ(map.exitStatus, 0) << map.errors;
    EXPECT_EQ(map.output.find("U1F600"), std::string::npos);
  }
}

TEST_F(LinuxKeyEventsX11, ShiftAndLeftSelectWhatTheTextReplaces) {
  auto window = TestWindowProcess::start(desktop_->environment(), {"plain"});
  ASSERT_TRUE(window) << window.error();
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
  auto own = OwnKeyboard::add(desktop->display());
  ASSERT_TRUE(own);
  ASSERT_EQ(focusOf(*connection, own->devices().coreKeyboard), XCB_INPUT_FOCUS_POINTER_ROOT);

  LinuxKeyEventPoster::Options options;
  options.display = desktop->display();
  options.ownKeyboard = std::move(own);
  LinuxKeyEventPoster poster(options);
  ASSERT_TRUE(poster.typesThroughOwnKeyboard());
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
  LinuxKeyEventSource source({desktop_->display(), record_, &clock, 0, {}, std::nullopt});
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
