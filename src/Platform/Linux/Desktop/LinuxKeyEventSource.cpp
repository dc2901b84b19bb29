#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <xcb/xinput.h>
#include <xcb/xtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include "Platform/Base/SystemClock.h"
#include "Platform/Base/TimerList.h"
#include "Platform/Base/WakeSignal.h"
#include "Platform/Keyboard/DeferredKeyboardHold.h"
#include "Platform/Keyboard/KeyCodes.h"
#include "Platform/Linux/Desktop/LinuxKeyEventSource.h"
#include "Platform/Linux/Desktop/LinuxKeyboardHold.h"
#include "Platform/Linux/Desktop/OwnEventRecord.h"
#include "Platform/Linux/Desktop/XInput.h"
#include "Platform/Linux/X11/ModifierKeys.h"
#include "Platform/Linux/X11/X11Connection.h"
#include "Platform/Linux/X11/XcbKeyboard.h"
#include "Platform/Linux/X11/XkbRulesNames.h"

namespace morvelt::linux_desktop {
namespace {

constexpr std::uint64_t keyboardEvents = EventType::maskBit(EventType::keyDown) | EventType::maskBit(EventType::keyUp) |
                                         EventType::maskBit(EventType::flagsChanged);
constexpr std::uint64_t mouseEvents = EventType::maskBit(EventType::leftMouseDown) |
                                      EventType::maskBit(EventType::rightMouseDown) |
                                      EventType::maskBit(EventType::otherMouseDown);

// The OS thread name holds 15 characters: keep the end of a dotted name.
std::string shortThreadName(const std::string& name) {
  std::string s = name;
  while (s.size() > 15) {
    const auto dot = s.find('.');
    if (dot == std::string::npos) return s.substr(0, 15);
    s.erase(0, dot + 1);
  }
  return s;
}

// Everything the tap thread works with. Shared by the tap object and its thread, so that a
// tap destroyed on its own thread can let the thread finish on its own.
struct TapState {
  // Set up before the thread starts, then owned by it.
  std::unique_ptr<x11::X11Connection> connection;
  std::uint8_t xinputOpcode = 0;
  std::uint8_t xkbFirstEvent = 0;
  x11::ModifierKeys modifiers;
  std::array<bool, 256> pressed{};
  // The keyboard (slave) each of the user's keys down came from, and when it went down.
  std::array<std::uint16_t, 256> pressedOn{};
  std::array<std::uint64_t, 256> pressedAt{};
  // Keys the user holds past the end of a hold that let go of them on the core keyboard (the
  // space held at a word's end): the core keyboard no longer repeats them, so the tap types their
  // repeats itself, at the keyboard's own pace, until the user lets go.
  struct Repeating {
    std::uint8_t keycode = 0;
    std::uint16_t device = 0;
    std::uint64_t nextNS = 0;
    std::uint64_t intervalNS = 0;
  };
  std::array<Repeating, 8> repeating{};
  std::size_t repeatingCount = 0;
  // The last key the user pressed that is not a modifier (0: none yet), and the one of the keys a
  // hold let go of that the keyboard was repeating, if any: the keyboard repeats the last key
  // pressed alone, so a key held down while others were pressed after it (a Backspace held while
  // the next word was typed) repeats no more, and its repeats after the hold would delete what
  // nobody deleted.
  std::uint8_t lastPressed = 0;
  std::uint8_t repeatingWhenLifted = 0;
  // Keys of another master keyboard (a second pointer and keyboard pair): the core keyboard's
  // XKB state, which `modifiers` follows, knows nothing of them, so their modifiers are kept
  // apart and never reset by it.
  std::optional<std::uint16_t> coreKeyboard;
  std::uint16_t xtestKeyboard = 0;  // the core keyboard's XTest keyboard
  x11::ModifierKeys otherModifiers;
  std::array<bool, 256> otherPressed{};
  std::uint32_t keyboardType = 0;
  // The hold on the user's keys at a word's end; nothing when the server cannot say which
  // keyboard is the program's own. Declared after the connection it uses.
  std::unique_ptr<LinuxKeyboardHold> hold;
  // The key press being handled, given back by a hold: how long that hold kept it (0 for any
  // other key). A word's end among such keys went down that long before it came.
  std::uint64_t handlingKeptNS = 0;
  // A hold asked for from another thread (holdKeysOnceUp), begun once none of the user's keys is
  // down, or given up at `until`.
  struct Awaited {
    std::shared_ptr<DeferredKeyboardHold> hold;
    std::uint64_t limitNS = 0;
    std::uint64_t sinceNS = 0;
    std::uint64_t untilNS = 0;
  };
  mutable std::mutex awaitedMutex;
  Awaited awaited;
  std::atomic<bool> awaiting{false};

  // Fixed at creation.
  std::uint64_t requestedMask = 0;
  std::uint64_t deliveredMask = 0;
  KeyEventSource::Callback callback;
  std::shared_ptr<OwnEventRecord> ownEvents;
  const Clock* clock = nullptr;
  std::int64_t ownPID = 0;
  std::string threadName;
  std::uint64_t stopGiveBackNS = 0;
  std::function<void(std::size_t, std::size_t)> keysLeftAtStop;

  // Shared with other threads.
  std::atomic<bool> enabled{false};
  std::atomic<bool> stopping{false};
  std::atomic<bool> broken{false};
  WakeSignal wakeSignal;
  std::atomic<std::thread::id> threadID{};
  TimerList timers;
  std::mutex doneMutex;
  std::condition_variable doneSignal;
  bool done = false;

  void wake() const { wakeSignal.wake(); }

  void run();
  void handle(xcb_generic_event_t* event);
  void handleRawKey(const xcb_input_raw_key_press_event_t& raw, bool press);
  void handleRawButton(const xcb_input_raw_button_press_event_t& raw);
  // Begins the awaited hold when none of the user's keys is down, or gives it up when its time
  // is past.
  void beginAwaitedHold(std::uint64_t nowNS);
  // Ends the hold on once every key the server sent it has been taken in: the server grabbed (no
  // other client's key comes meanwhile), a round trip, and every event read before its answer
  // handled. The keys the user still holds that the hold let go of repeat from then on.
  void endHold();
  // Gives the next of the keys a hold kept back, where they go back a key at a time, once every
  // event the server sent before has been handled (a word's end among them begins the next hold
  // before the key after it goes); the last one checked with the server grabbed.
  void giveBackNext(std::uint64_t nowNS);
  // As the tap stops: a hold on ends (nobody types under it any more), and the keys kept go back
  // a key at a time, the keys typed meanwhile with them, for at most `stopGiveBackNS`; then the
  // rest at once, in order, and every keyboard goes back to the core keyboard.
  void giveBackBeforeStop();
  // The key the user still holds that a hold let go of repeats from now on, where the keyboard was
  // repeating it (`repeatingWhenLifted`).
  void repeatStillHeld(const LinuxKeyboardHold::StillHeld* still, std::size_t count);
  // Types the repeats that are due of the keys the user holds (`repeating`).
  void typeRepeats(std::uint64_t nowNS);
  void stopRepeating(std::uint8_t keycode);
  void deliver(const TapEvent& event) const {
    if (!enabled.load(std::memory_order_acquire)) return;
    if ((deliveredMask & EventType::maskBit(event.type)) == 0) return;
    callback(event);
  }
  // Once a hold is in place: the keys the user holds on a keyboard it took off the core keyboard
  // are let go of there for the program's typing.
  void liftHeldKeys();
  [[nodiscard]] int msUntilNextTimer() const;
};

// The tap decides at a word's end whether the user's next keys wait: on a busy desktop it must
// run as soon as the key arrives, before the keys after it reach the server. The lowest
// real-time priority where the system allows it (the thread sleeps in poll() between events),
// else a higher share of the processor, else as it is.
void raisePriority() {
  sched_param param{};
  param.sched_priority = sched_get_priority_min(SCHED_RR);
  if (pthread_setschedparam(pthread_self(), SCHED_RR, &param) == 0) return;
  (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), -10);
}

void TapState::run() {
  const std::string osName = shortThreadName(threadName);
  pthread_setname_np(pthread_self(), osName.c_str());
  raisePriority();
  threadID.store(std::this_thread::get_id());
  xcb_connection_t* c = connection->get();
  // An event read off the socket while waiting for a reply sits in xcb's queue, where poll()
  // cannot see it: take it before sleeping.
  UniqueCPtr<xcb_generic_event_t> queued;
  while (!stopping.load(std::memory_order_acquire)) {
    if (!queued) {
      pollfd fds[2] = {{broken ? -1 : connection->fileDescriptor(), POLLIN, 0}, {wakeSignal.fd(), POLLIN, 0}};
      const int ready = poll(fds, 2, msUntilNextTimer());
      if (ready < 0 && errno != EINTR) break;
      if ((fds[1].revents & POLLIN) != 0) wakeSignal.drain();
    }
    if (stopping.load(std::memory_order_acquire)) break;
    if (!broken) {
      for (auto event = queued ? std::move(queued) : makeUniqueCPtr(xcb_poll_for_event(c)); event;
           event = makeUniqueCPtr(xcb_poll_for_event(c))) {
        handle(event.get());
      }
      if (connection->broken()) {
        // The server went away: the tap stays, switched off, until it is removed.
        broken = true;
        enabled = false;
      }
    }
    timers.runDue(*clock);
    if (hold) {
      beginAwaitedHold(clock->uptimeNanoseconds());
      if (!broken && hold->shouldEnd(clock->uptimeNanoseconds())) endHold();
      if (!broken) giveBackNext(clock->uptimeNanoseconds());
      typeRepeats(clock->uptimeNanoseconds());
    }
    if (!broken) {
      // The answers to a hold's grabs may bring more events with them: the hold is in place
      // once every event before the answers has been handled.
      if (hold) hold->collect();
      queued = makeUniqueCPtr(xcb_poll_for_queued_event(c));
      if (!queued && hold && hold->answeredUnsettled()) {
        // The keys the user holds down are let go of before whoever waits for the hold types: a
        // Shift still down would shift the program's letters. (The wait for the server may read
        // events into the queue.)
        liftHeldKeys();
        hold->settleIfAnswered();
        queued = makeUniqueCPtr(xcb_poll_for_queued_event(c));
      }
    }
  }
  if (stopping.load(std::memory_order_acquire)) giveBackBeforeStop();
  std::lock_guard lock(doneMutex);
  done = true;
  doneSignal.notify_all();
}

int TapState::msUntilNextTimer() const {
  auto due = timers.nextDue();
  if (hold) {
    // Answers to a hold's grabs that were read along with something else wake no poll.
    if (hold->awaiting()) return 2;
    if (const auto end = hold->deadline()) due = due ? std::min(*due, *end) : *end;
    if (const auto next = hold->nextGiveBack()) due = due ? std::min(*due, *next) : *next;
    for (std::size_t i = 0; i < repeatingCount; ++i) {
      due = due ? std::min(*due, repeating[i].nextNS) : repeating[i].nextNS;
    }
    if (awaiting.load(std::memory_order_acquire)) {
      std::lock_guard lock(awaitedMutex);
      if (awaited.hold) due = due ? std::min(*due, awaited.untilNS) : awaited.untilNS;
    }
  }
  if (!due) return -1;
  const std::uint64_t now = clock->uptimeNanoseconds();
  const std::uint64_t next = *due;
  if (next <= now) return 0;
  // Round up so that a timer is never woken for early.
  const std::uint64_t ms = (next - now + 999'999) / 1'000'000;
  return static_cast<int>(std::min<std::uint64_t>(ms, 60'000));
}

void TapState::handle(xcb_generic_event_t* event) {
  const std::uint8_t type = event->response_type & 0x7F;
  if (type == XCB_GE_GENERIC) {
    const auto* ge = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
    if (ge->extension != xinputOpcode) return;
    switch (ge->event_type) {
      case XCB_INPUT_RAW_KEY_PRESS:
        handleRawKey(*reinterpret_cast<const xcb_input_raw_key_press_event_t*>(event), true);
        break;
      case XCB_INPUT_RAW_KEY_RELEASE:
        handleRawKey(*reinterpret_cast<const xcb_input_raw_key_press_event_t*>(event), false);
        break;
      case XCB_INPUT_RAW_BUTTON_PRESS:
        handleRawButton(*reinterpret_cast<const xcb_input_raw_button_press_event_t*>(event));
        break;
      case XCB_INPUT_BUTTON_PRESS:
        // A click the hold's grab of the pointer's buttons keeps.
        if (hold) hold->clicked();
        break;
      case XCB_INPUT_HIERARCHY:
        if (hold) hold->devicesChanged(*reinterpret_cast<const xcb_input_hierarchy_event_t*>(event));
        break;
      case XCB_INPUT_KEY_PRESS:
      case XCB_INPUT_KEY_RELEASE: {
        // A key of a keyboard a hold took off the core keyboard: kept until the hold ends.
        const auto* key = reinterpret_cast<const xcb_input_key_press_event_t*>(event);
        if (hold && key->detail < 256) {
          hold->captured(key->deviceid, static_cast<std::uint8_t>(key->detail), ge->event_type == XCB_INPUT_KEY_PRESS);
        }
        break;
      }
      default: break;
    }
    return;
  }
  if (type == XCB_DESTROY_NOTIFY) {
    if (hold) hold->windowGone(reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window);
    return;
  }
  if (type == xkbFirstEvent && xkbFirstEvent != 0) {
    const std::uint8_t xkbType = reinterpret_cast<const xcb_xkb_state_notify_event_t*>(event)->xkbType;
    // The server tells of every keyboard, whatever keyboard was asked about: another master
    // keyboard's state and keymap are not the core keyboard's.
    if (coreKeyboard && reinterpret_cast<const xcb_xkb_state_notify_event_t*>(event)->deviceID != *coreKeyboard) {
      return;
    }
    if (xkbType == XCB_XKB_STATE_NOTIFY) {
      const auto* s = reinterpret_cast<const xcb_xkb_state_notify_event_t*>(event);
      modifiers.resynchronise(s->baseMods, s->latchedMods, s->lockedMods, s->group, pressed);
    } else if (xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY) {
      modifiers.load(connection->get());
      otherModifiers.load(connection->get());
    } else if (xkbType == XCB_XKB_MAP_NOTIFY) {
      const auto* m = reinterpret_cast<const xcb_xkb_map_notify_event_t*>(event);
      // Spare keys that a poster gives a character for a moment do not change what any key
      // of the keyboard means: only reload when a key with a position or a modifier changed.
      if (modifiers.concerns(m->firstKeySym, m->nKeySyms) || modifiers.concerns(m->firstModMapKey, m->nModMapKeys)) {
        modifiers.load(connection->get());
        otherModifiers.load(connection->get());
      }
    }
  }
}

void TapState::handleRawKey(const xcb_input_raw_key_press_event_t& raw, bool press) {
  const std::uint64_t now = clock->uptimeNanoseconds();
  const std::uint32_t keycode = raw.detail;
  if (keycode >= pressed.size()) return;
  const auto key = static_cast<std::uint8_t>(keycode);
  // The program's own keys are the ones it recorded as it sent them through the core XTest
  // keyboard: their modifiers are nobody else's.
  const auto userData = ownEvents->claim(key, press ? OwnEventRecord::Kind::keyDown : OwnEventRecord::Kind::keyUp, now,
                                         raw.sourceid);
  // A key of the user's the program put through itself (a repeat of a key the user holds) counts
  // as the user's, from the keyboard the key is held on.
  const bool replayed = userData.has_value() && *userData == OwnEventRecord::userReplay;
  const bool ours = userData.has_value() && !replayed;
  std::uint16_t sourceID = raw.sourceid;
  bool givenBack = false;
  if (replayed) {
    // A key given back by the hold, or a repeat the tap makes.
    if (hold && hold->givenBackFrom(key) != 0) sourceID = hold->givenBackFrom(key);
    givenBack = hold != nullptr;
    for (std::size_t i = 0; i < repeatingCount; ++i) {
      if (repeating[i].keycode == key) {
        sourceID = repeating[i].device;
        givenBack = false;
      }
    }
  } else if (!ours && repeatingCount > 0) {
    // A repeating key the user lets go of stops; so does every one when the user presses a key
    // (the keyboard repeats the last key pressed alone), but for a modifier.
    if (!press) {
      stopRepeating(key);
    } else if (!modifiers.isModifierKey(key) && !otherModifiers.isModifierKey(key)) {
      repeatingCount = 0;
    }
  }
  const bool elsewhere = coreKeyboard && raw.deviceid != *coreKeyboard;
  x11::ModifierKeys& mods = elsewhere ? otherModifiers : modifiers;
  std::array<bool, 256>& down = elsewhere ? otherPressed : pressed;
  const bool repeat = press && (down[keycode] || (raw.flags & XCB_INPUT_KEY_EVENT_FLAGS_KEY_REPEAT) != 0);
  const std::uint64_t flagsBefore = modifiers.flags() | otherModifiers.flags();
  if (!ours) {
    if (!repeat) mods.key(key, press, down);
    down[keycode] = press;
    if (!elsewhere) pressedOn[keycode] = sourceID;
    if (press && !repeat && (!replayed || givenBack)) {
      // A press the hold kept and gave back is the user's, pressed when it reached the hold: the
      // keyboard's repeat of it, should the user still hold it after the hold, counts from then.
      pressedAt[keycode] = givenBack ? now - std::min(now, hold->keptFor(key)) : now;
      if (!elsewhere && !mods.isModifierKey(key)) lastPressed = key;
    }
  }

  const bool modifierKey = mods.isModifierKey(key);
  TapEvent e;
  e.type = modifierKey ? EventType::flagsChanged : (press ? EventType::keyDown : EventType::keyUp);
  // A modifier change reports the flags it leaves; a key reports the flags it was typed with.
  e.flags = modifierKey ? (modifiers.flags() | otherModifiers.flags()) : flagsBefore;
  e.keyboardType = keyboardType;
  e.timestampNS = now;
  const auto virtualKey = keyboard::virtualKeyCode(keyboard::XKeycode{keycode});
  if (ours) {
    // One of ours: reported with this process and its tag (a spare key, which has no Mac
    // position, as key code 0), so that the tap ignores it and the self-test sees it.
    e.keyCode = virtualKey.value_or(0);
    e.sourcePID = ownPID;
    e.sourceUserData = *userData;
  } else {
    if (press && hold && !replayed) {
      // A key that reached the application while a hold was being taken.
      if (!modifierKey) hold->pressed(raw.deviceid, raw.sourceid, raw.full_sequence, now);
      hold->refreshFocus();
    }
    // The last of the user's keys to come up may be the moment an awaited hold begins.
    if (!press && hold) beginAwaitedHold(now);
    if (!virtualKey) return;
    e.keyCode = *virtualKey;
    e.autorepeat = repeat;
  }
  handlingKeptNS = replayed && press && hold ? hold->keptFor(key) : 0;
  deliver(e);
  handlingKeptNS = 0;
}

void TapState::liftHeldKeys() {
  std::array<std::uint8_t, 32> keycodes{};
  std::array<std::uint16_t, 32> sources{};
  std::array<bool, 32> modifier{};
  std::array<bool, 32> lock{};
  std::size_t count = 0;
  for (std::size_t k = 0; k < pressed.size() && count < keycodes.size(); ++k) {
    if (!pressed[k]) continue;
    keycodes[count] = static_cast<std::uint8_t>(k);
    sources[count] = pressedOn[k];
    modifier[count] = modifiers.isModifierKey(keycodes[count]);
    lock[count] = modifiers.kind(keycodes[count]) == x11::ModifierKeys::capsLock;
    ++count;
  }
  if (count == 0) return;
  repeatingWhenLifted = lastPressed != 0 && pressed[lastPressed] ? lastPressed : 0;
  std::array<bool, 32> lifted{};
  hold->liftKeys(keycodes.data(), sources.data(), modifier.data(), lock.data(), count, lifted.data());
  // The core keyboard has let go of them (the modifiers' state follows from the server's notice).
  for (std::size_t i = 0; i < count; ++i) {
    if (lifted[i]) pressed[keycodes[i]] = false;
  }
}

void TapState::endHold() {
  xcb_connection_t* c = connection->get();
  hold->stopTypingUnderWay();
  xcb_grab_server(c);
  (void)makeUniqueCPtr(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  while (const auto event = makeUniqueCPtr(xcb_poll_for_queued_event(c))) handle(event.get());
  std::array<LinuxKeyboardHold::StillHeld, 8> still{};
  const std::size_t count = hold->endNow(still.data(), still.size());
  repeatStillHeld(still.data(), count);
}

void TapState::giveBackNext(std::uint64_t nowNS) {
  const auto next = hold->nextGiveBack();
  if (!next || *next > nowNS) return;
  xcb_connection_t* c = connection->get();
  const bool last = hold->finishGiveBack(nowNS);
  if (last) xcb_grab_server(c);
  (void)makeUniqueCPtr(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  while (const auto event = makeUniqueCPtr(xcb_poll_for_queued_event(c))) handle(event.get());
  std::array<LinuxKeyboardHold::StillHeld, 8> still{};
  const std::size_t count = hold->giveBackNext(nowNS, last, still.data(), still.size());
  if (last) {
    xcb_ungrab_server(c);
    xcb_flush(c);
  }
  repeatStillHeld(still.data(), count);
}

void TapState::giveBackBeforeStop() {
  if (!hold || broken || connection->broken()) return;
  // A hot key's hold not yet begun never will.
  std::shared_ptr<DeferredKeyboardHold> awaitedHold;
  {
    std::lock_guard lock(awaitedMutex);
    awaitedHold = std::move(awaited.hold);
    awaiting.store(false, std::memory_order_release);
  }
  if (awaitedHold) awaitedHold->beginWith([] { return std::shared_ptr<KeyboardHold>(); });
  if (!hold->deadline() && !hold->nextGiveBack()) return;
  xcb_connection_t* c = connection->get();
  repeatingCount = 0;
  const std::uint64_t until = clock->uptimeNanoseconds() + stopGiveBackNS;
  // A hold let go of by a word with successors is theirs: each ends in turn.
  for (std::size_t i = 0; i < 16 && hold->deadline(); ++i) endHold();
  const std::size_t left = hold->keysLeft();
  while (const auto next = hold->nextGiveBack()) {
    const std::uint64_t now = clock->uptimeNanoseconds();
    if (now >= until) break;
    // The keys the user types meanwhile are kept with the rest: taken in while waiting.
    const std::uint64_t wait = std::min(until, std::max(*next, now)) - now;
    pollfd fd{connection->fileDescriptor(), POLLIN, 0};
    (void)poll(&fd, 1, static_cast<int>((wait + 999'999) / 1'000'000));
    while (const auto event = makeUniqueCPtr(xcb_poll_for_event(c))) handle(event.get());
    if (connection->broken()) return;
    giveBackNext(clock->uptimeNanoseconds());
  }
  std::size_t atOnce = 0;
  if (hold->nextGiveBack()) {
    xcb_grab_server(c);
    (void)makeUniqueCPtr(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    while (const auto event = makeUniqueCPtr(xcb_poll_for_queued_event(c))) handle(event.get());
    atOnce = hold->keysLeft();
    std::array<LinuxKeyboardHold::StillHeld, 8> still{};
    (void)hold->giveBackAtOnce(still.data(), still.size());
    xcb_ungrab_server(c);
  }
  xcb_flush(c);
  if (keysLeftAtStop && (left > 0 || atOnce > 0)) keysLeftAtStop(std::max(left, atOnce), atOnce);
}

void TapState::repeatStillHeld(const LinuxKeyboardHold::StillHeld* still, std::size_t count) {
  xcb_connection_t* c = connection->get();
  const std::uint64_t now = clock->uptimeNanoseconds();
  for (std::size_t i = 0; i < count; ++i) {
    if (still[i].keycode != repeatingWhenLifted) continue;
    // The keyboard's own repeat: whether it repeats, that key among them, after what delay and how
    // often.
    const auto controls =
        makeUniqueCPtr(xcb_xkb_get_controls_reply(c, xcb_xkb_get_controls(c, still[i].device), nullptr));
    if (!controls || (controls->enabledControls & XCB_XKB_BOOL_CTRL_REPEAT_KEYS) == 0) continue;
    const std::uint8_t k = still[i].keycode;
    if (((controls->perKeyRepeat[k / 8] >> (k % 8)) & 1) == 0 || repeatingCount == repeating.size()) continue;
    const std::uint64_t interval = std::max<std::uint64_t>(controls->repeatInterval, 1) * 1'000'000;
    const std::uint64_t first = pressedAt[k] + std::uint64_t{controls->repeatDelay} * 1'000'000;
    repeating[repeatingCount++] = Repeating{k, still[i].device, std::max(first, now), interval};
  }
}

void TapState::typeRepeats(std::uint64_t nowNS) {
  if (repeatingCount == 0 || broken) return;
  xcb_connection_t* c = connection->get();
  const auto due = [&] {
    return std::any_of(repeating.begin(), repeating.begin() + static_cast<std::ptrdiff_t>(repeatingCount),
                       [&](const Repeating& r) { return r.nextNS <= nowNS; });
  };
  if (!due()) return;
  // The key's release may be on its way: this thread held up (the program stopped, the machine
  // starved it) wakes with a repeat long due and the user's release unread. Whatever the server
  // sent before now is taken in first: a key let go of repeats no more.
  (void)makeUniqueCPtr(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  while (const auto event = makeUniqueCPtr(xcb_poll_for_queued_event(c))) handle(event.get());
  if (repeatingCount == 0 || !due()) return;
  bool sent = false;
  for (std::size_t i = 0; i < repeatingCount; ++i) {
    Repeating& r = repeating[i];
    if (r.nextNS > nowNS) continue;
    // Pressed and let go of through the core XTest keyboard, as the user's: the applications take
    // it as a repeat of the key (non-detectable repeats come so), and no key stays down there.
    ownEvents->record(r.keycode, OwnEventRecord::Kind::keyDown, OwnEventRecord::userReplay, nowNS, xtestKeyboard);
    xcb_test_fake_input(c, XCB_KEY_PRESS, r.keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    ownEvents->record(r.keycode, OwnEventRecord::Kind::keyUp, OwnEventRecord::userReplay, nowNS, xtestKeyboard);
    xcb_test_fake_input(c, XCB_KEY_RELEASE, r.keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    sent = true;
    r.nextNS = std::max(r.nextNS + r.intervalNS, nowNS);
  }
  if (sent) xcb_flush(c);
}

void TapState::stopRepeating(std::uint8_t keycode) {
  for (std::size_t i = 0; i < repeatingCount;) {
    if (repeating[i].keycode == keycode) {
      repeating[i] = repeating[--repeatingCount];
    } else {
      ++i;
    }
  }
}

void TapState::beginAwaitedHold(std::uint64_t nowNS) {
  if (!awaiting.load(std::memory_order_acquire)) return;
  const auto up = [](const std::array<bool, 256>& keys) {
    return std::none_of(keys.begin(), keys.end(), [](bool d) { return d; });
  };
  std::shared_ptr<DeferredKeyboardHold> due;
  std::uint64_t limitNS = 0;
  std::uint64_t sinceNS = 0;
  {
    std::lock_guard lock(awaitedMutex);
    if (!awaited.hold) return;
    const bool allUp = up(pressed) && up(otherPressed);
    if (!allUp && nowNS < awaited.untilNS) return;
    limitNS = allUp ? awaited.limitNS : 0;
    sinceNS = awaited.sinceNS;
    due = std::move(awaited.hold);
    awaiting.store(false, std::memory_order_release);
  }
  // Given up (a key stayed down): it never settles, and the program types as it would unheld.
  due->beginWith([&]() -> std::shared_ptr<KeyboardHold> {
    if (limitNS == 0) return nullptr;
    repeatingCount = 0;
    return hold->begin(limitNS, sinceNS);
  });
}

void TapState::handleRawButton(const xcb_input_raw_button_press_event_t& raw) {
  // A click may move the focus.
  if (hold) hold->refreshFocus();
  TapEvent e;
  switch (raw.detail) {
    case 1: e.type = EventType::leftMouseDown; break;
    case 3: e.type = EventType::rightMouseDown; break;
    case 4:
    case 5:
    case 6:
    case 7: return;  // wheel steps are scrolling, not presses
    default: e.type = EventType::otherMouseDown; break;
  }
  e.flags = modifiers.flags();
  e.keyboardType = keyboardType;
  e.timestampNS = clock->uptimeNanoseconds();
  deliver(e);
}

class XInputTap final : public KeyEventTap {
 public:
  explicit XInputTap(std::shared_ptr<TapState> state) : state_(std::move(state)) {
    thread_ = std::thread([s = state_] { s->run(); });
  }

  ~XInputTap() override {
    state_->stopping = true;
    state_->enabled = false;
    if (isTapThread()) {
      // Torn down from its own thread: the thread ends when the current event returns.
      thread_.detach();
      return;
    }
    state_->wake();
    std::unique_lock lock(state_->doneMutex);
    // Two seconds past the keys' give-back (`giveBackBeforeStop`).
    const auto limit = std::chrono::seconds(2) + std::chrono::nanoseconds(state_->stopGiveBackNS);
    const bool finished = state_->doneSignal.wait_for(lock, limit, [this] { return state_->done; });
    lock.unlock();
    if (finished) {
      thread_.join();
    } else {
      thread_.detach();  // stuck in a callback; it ends on its own and frees the state
    }
  }

  void setEnabled(bool enabled) override {
    state_->enabled.store(enabled && !state_->broken.load(), std::memory_order_release);
  }
  [[nodiscard]] bool isEnabled() const override { return state_->enabled.load(std::memory_order_acquire); }
  [[nodiscard]] std::optional<std::uint64_t> reportedMask() const override {
    if (state_->broken.load()) return 0;
    return state_->requestedMask & state_->deliveredMask;
  }
  Registration schedule(std::uint64_t firstAfterNS, std::uint64_t repeatNS, std::function<void()> work) override {
    const int id = state_->timers.add(state_->clock->uptimeNanoseconds() + firstAfterNS, repeatNS, std::move(work));
    state_->wake();
    return Registration([s = state_, id] { s->timers.remove(id); });
  }
  [[nodiscard]] bool isTapThread() const override { return std::this_thread::get_id() == state_->threadID.load(); }
  std::shared_ptr<KeyboardHold> holdKeys(std::uint64_t limitNS, std::uint64_t sinceNS) override {
    if (!state_->hold || !isTapThread()) return nullptr;
    // The user's keys wait from here on, the repeats of a key held among them.
    state_->repeatingCount = 0;
    return state_->hold->begin(limitNS, sinceNS, state_->handlingKeptNS);
  }
  std::shared_ptr<KeyboardHold> holdKeysOnceUp(std::uint64_t limitNS, std::uint64_t withinNS) override {
    if (!state_->hold || isTapThread() || limitNS == 0) return nullptr;
    auto held = std::make_shared<DeferredKeyboardHold>();
    std::shared_ptr<DeferredKeyboardHold> before;
    {
      std::lock_guard lock(state_->awaitedMutex);
      const std::uint64_t now = state_->clock->uptimeNanoseconds();
      before = std::exchange(state_->awaited.hold, held);
      state_->awaited.limitNS = limitNS;
      state_->awaited.sinceNS = now;
      state_->awaited.untilNS = now + withinNS;
      state_->awaiting.store(true, std::memory_order_release);
    }
    if (before) before->beginWith([] { return std::shared_ptr<KeyboardHold>(); });
    state_->wake();
    return held;
  }

 private:
  std::shared_ptr<TapState> state_;
  std::thread thread_;
};

}  // namespace

LinuxKeyEventSource::LinuxKeyEventSource() : LinuxKeyEventSource(Options{}) {}

LinuxKeyEventSource::LinuxKeyEventSource(Options options) : options_(std::move(options)) {
  if (!options_.ownEvents) options_.ownEvents = sharedOwnEventRecord();
  if (options_.clock == nullptr) options_.clock = &SystemClock::shared();
  if (options_.ownPID == 0) options_.ownPID = static_cast<std::int64_t>(getpid());
}

std::unique_ptr<KeyEventTap> LinuxKeyEventSource::createListenOnlyTap(std::uint64_t eventMask,
                                                                      const std::string& threadName, Callback onEvent) {
  auto state = std::make_shared<TapState>();
  state->connection = x11::X11Connection::open(x11::displayName(options_.display));
  if (!state->connection) return nullptr;
  xcb_connection_t* c = state->connection->get();

  // XInput 2.2: raw events on the root window, delivered whatever grabs other clients hold.
  const auto opcode = state->connection->extensionOpcode("XInputExtension");
  if (!opcode) return nullptr;
  state->xinputOpcode = *opcode;
  if (!hasXInput22(*state->connection)) return nullptr;

  struct {
    xcb_input_event_mask_t head;
    std::uint32_t bits;
  } mask{};
  mask.head.deviceid = XCB_INPUT_DEVICE_ALL_MASTER;
  mask.head.mask_len = 1;
  std::uint64_t delivered = 0;
  if ((eventMask & keyboardEvents) != 0) {
    mask.bits |= XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE;
    delivered |= keyboardEvents;
  }
  if ((eventMask & mouseEvents) != 0) {
    mask.bits |= XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS;
    delivered |= mouseEvents;
  }
  if (makeUniqueCPtr(
          xcb_request_check(c, xcb_input_xi_select_events_checked(c, state->connection->root(), 1, &mask.head)))) {
    return nullptr;
  }

  // XKB: the modifier and group state, and keymap changes.
  const auto xkb = makeUniqueCPtr(xcb_xkb_use_extension_reply(c, xcb_xkb_use_extension(c, 1, 0), nullptr));
  if (xkb && xkb->supported != 0) {
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_xkb_id);
    if (ext != nullptr && ext->present != 0) state->xkbFirstEvent = ext->first_event;
    constexpr std::uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY |
                                     XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
    constexpr std::uint16_t mapParts = XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP;
    constexpr std::uint16_t stateParts = XCB_XKB_STATE_PART_MODIFIER_BASE | XCB_XKB_STATE_PART_MODIFIER_LATCH |
                                         XCB_XKB_STATE_PART_MODIFIER_LOCK | XCB_XKB_STATE_PART_GROUP_STATE;
    x11::selectXkbEvents(c, XCB_XKB_ID_USE_CORE_KBD, events, mapParts, stateParts);
  }

  state->modifiers.load(c);
  state->otherModifiers.load(c);
  state->modifiers.synchronise(c, state->pressed);
  state->keyboardType = x11::keyboardTypeOf(*state->connection);
  pinClientPointer(*state->connection);
  const auto devices = inputDevices(*state->connection);
  state->coreKeyboard = clientKeyboard(*state->connection, devices);
  if (state->coreKeyboard) state->xtestKeyboard = xtestKeyboardOf(devices, *state->coreKeyboard).value_or(0);
  if (state->coreKeyboard) {
    // The hold follows the keyboards as they come and go.
    struct {
      xcb_input_event_mask_t head;
      std::uint32_t bits;
    } hierarchy{{XCB_INPUT_DEVICE_ALL, 1}, XCB_INPUT_XI_EVENT_MASK_HIERARCHY};
    xcb_input_xi_select_events(c, state->connection->root(), 1, &hierarchy.head);
    LinuxKeyboardHold::Options holding;
    holding.clock = options_.clock;
    holding.beforeRelease = options_.beforeRelease;
    holding.ownEvents = options_.ownEvents;
    holding.wakeTap = [weak = std::weak_ptr<TapState>(state)] {
      if (const auto s = weak.lock()) s->wake();
    };
    holding.stopTyping = options_.stopTyping;
    holding.resumeTyping = options_.resumeTyping;
    holding.beginTyping = options_.beginTyping;
    holding.paceGiveBack = options_.paceGiveBack;
    holding.watchCaret = options_.watchCaret;
    holding.echoFloorNS = options_.echoFloorNS;
    holding.echoLimitNS = options_.echoLimitNS;
    holding.clickWaitLimitNS = options_.clickWaitLimitNS;
    // On the tap's thread, as the tap's own modifier keys are.
    holding.modifierKey = [weak = std::weak_ptr<TapState>(state)](std::uint8_t keycode) {
      const auto s = weak.lock();
      return s && (s->modifiers.isModifierKey(keycode) || s->otherModifiers.isModifierKey(keycode));
    };
    state->hold = std::make_unique<LinuxKeyboardHold>(*state->connection, std::move(holding));
  }
  xcb_flush(c);

  if (!state->wakeSignal.open()) return nullptr;
  state->requestedMask = eventMask;
  state->deliveredMask = delivered;
  state->callback = std::move(onEvent);
  state->ownEvents = options_.ownEvents;
  state->clock = options_.clock;
  state->ownPID = options_.ownPID;
  state->threadName = threadName;
  state->stopGiveBackNS = options_.stopGiveBackNS;
  state->keysLeftAtStop = options_.keysLeftAtStop;
  return std::make_unique<XInputTap>(std::move(state));
}

}  // namespace morvelt::linux_desktop
