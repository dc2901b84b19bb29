#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <span>
#include <thread>
#include <unordered_map>
#include <vector>

#include <xcb/xinput.h>
#include <xcb/xtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

#include "Platform/Base/SystemClock.h"
#include "Platform/Base/Unicode.h"
#include "Platform/Keyboard/CaretExcursion.h"
#include "Platform/Keyboard/KeyCodes.h"
#include "Platform/Linux/Desktop/HeldKeyRecord.h"
#include "Platform/Linux/Desktop/LinuxKeyEventPoster.h"
#include "Platform/Linux/Desktop/OwnEventRecord.h"
#include "Platform/Linux/Desktop/XInput.h"
#include "Platform/Linux/X11/KeyboardMapping.h"
#include "Platform/Linux/X11/ModifierKeys.h"
#include "Platform/Linux/X11/ProgramGroupLock.h"
#include "Platform/Linux/X11/X11Connection.h"
#include "Platform/Linux/X11/XcbKeyboard.h"

namespace morvelt::linux_desktop {
namespace {

constexpr std::uint8_t kindShift = x11::ModifierKeys::shift;
constexpr std::uint8_t kindControl = x11::ModifierKeys::control;
constexpr std::uint8_t kindOption = x11::ModifierKeys::option;
constexpr std::uint8_t kindCommand = x11::ModifierKeys::command;
constexpr std::uint8_t modifierKinds[] = {kindShift, kindControl, kindOption, kindCommand};

std::uint8_t kindsOfFlags(std::uint64_t flags) noexcept {
  std::uint8_t k = 0;
  if ((flags & EventFlags::shift) != 0) k |= kindShift;
  if ((flags & EventFlags::control) != 0) k |= kindControl;
  if ((flags & EventFlags::option) != 0) k |= kindOption;
  if ((flags & EventFlags::command) != 0) k |= kindCommand;
  return k;
}

// On the root window while the program types with a group of its own locked: the user's locked
// group and the program's (two CARDINALs).
constexpr const char* typingGroupProperty = "_MORVELT_TYPING_GROUP";

// Characters that are not text: C0 controls (tab and line breaks among them), DEL, C1 controls.
bool isControl(char32_t c) noexcept { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

void defaultPause(std::uint64_t ns) {
  if (ns == 0) return;
  if (ns <= 2'000'000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::nanoseconds(ns);
    while (std::chrono::steady_clock::now() < end) {
    }
    return;
  }
  std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
}

}  // namespace

class LinuxKeyEventPoster::Engine {
 public:
  explicit Engine(Options options);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  [[nodiscard]] bool available() const {
    std::lock_guard lock(mutex_);
    return connection_ && xtest_ && !connection_->broken();
  }
  bool post(const SyntheticKeyEvent& event, std::int64_t userData);
  std::uint64_t modifierFlags() const;
  std::size_t spareCount() const {
    std::lock_guard lock(mutex_);
    return spares_.size();
  }
  void restoreAll();
  // Never waits for a key under way: the hold calls it under its own lock.
  void beginTyping() {
    std::lock_guard lock(excursionMutex_);
    excursion_.begin();
  }
  void stopTyping();
  void resumeTyping() { stopped_.store(false, std::memory_order_release); }
  void sync() {
    std::lock_guard lock(mutex_);
    if (!connection_ || connection_->broken()) return;
    xcb_connection_t* c = connection_->get();
    (void)makeUniqueCPtr(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  }

 private:
  struct Spare {
    std::uint8_t keycode = 0;
    xcb_keysym_t mappedTo = XCB_NO_SYMBOL;
    std::uint64_t lastUsedNS = 0;
  };

  void findKeys();
  [[nodiscard]] bool isSpare(unsigned keycode) const {
    return keycode == probeKeycode_ ||
           std::any_of(spares_.begin(), spares_.end(), [keycode](const Spare& s) { return s.keycode == keycode; });
  }
  void loadKeymap();
  void drainEvents();
  // What a predecessor killed in the middle of its typing left: keys down on the XTest keyboard
  // (a Shift that shifts every key of the user's; recorded on the root window while down,
  // `recordHeldKeys`: another client's keys there stay down) and the group it locked to type a
  // character of another layout (recorded on the root window while locked, `recordGroups`).
  void releaseLeftKeys();
  // Writes the keys the program holds down now to the root window.
  void recordHeldKeys();
  void restoreLeftGroup();
  // Records the user's locked group and the one locked for the typing (nothing: the typing is done).
  void recordGroups(std::optional<std::pair<std::uint8_t, std::uint8_t>> groups);
  void setXTestRepeat(bool on);
  // Records, then sends, one X key event carrying the synthetic event's tag.
  void fake(std::uint8_t keycode, bool press);
  std::uint8_t modifierKeycode(std::uint8_t kind) const;
  bool postKey(const SyntheticKeyEvent& event, bool press);
  bool postFlags(const SyntheticKeyEvent& event);
  bool typeText(const SyntheticKeyEvent& event, std::unique_lock<std::mutex>& lock);
  // The key that types `c` in `group` with the lock state, and whether it needs Shift.
  std::optional<std::pair<std::uint8_t, bool>> directKey(char32_t c, std::uint32_t group, std::uint8_t locked);
  Spare* spareFor(xcb_keysym_t sym, std::unique_lock<std::mutex>& lock);
  void remap(Spare& spare, xcb_keysym_t sym);
  void restoreSettled(std::uint64_t now);
  void restorer();

  Options options_;
  mutable std::mutex mutex_;
  // The core keyboard: its keymap and state, the spare keys' symbols, and its XTest keyboard,
  // which the keys go through.
  std::unique_ptr<x11::X11Connection> connection_;
  std::uint16_t coreXTest_ = 0;
  bool repeatWasOn_ = false;      // the XTest keyboard's key repeat, before the program turned it off
  std::uint8_t lastKeycode_ = 0;  // the last key event sent
  bool lastWasPress_ = false;
  bool xtest_ = false;
  std::uint8_t xkbFirstEvent_ = 0;
  std::int32_t deviceID_ = -1;
  xcb_atom_t typingGroupAtom_ = XCB_ATOM_NONE;
  xcb_atom_t heldKeysAtom_ = XCB_ATOM_NONE;
  HeldKeyRecord heldKeys_;
  x11::XkbKeymapPtr keymap_;
  UniqueCPtr<xkb_state, xkb_state_unref> state_;
  bool keymapStale_ = true;
  // Per group: the keys that type each character.
  std::unordered_map<std::uint32_t, std::unordered_map<char32_t, std::vector<std::uint8_t>>> index_;
  std::vector<Spare> spares_;
  std::uint8_t probeKeycode_ = 0;
  std::array<std::uint8_t, 4> modifierKeycodes_{50, 37, 64, 133};  // Shift_L, Control_L, Alt_L, Super_L
  std::uint8_t held_ = 0;                                          // modifiers held by flags-changed events
  std::array<std::uint8_t, 128> transient_{};                      // modifiers held around one key, by virtual key
  std::optional<std::uint16_t> pendingCarrier_;
  std::int64_t userData_ = 0;  // the tag of the synthetic event being posted
  // The typing was stopped (`stopTyping`): only releases go out.
  std::atomic<bool> stopped_{false};
  // Where the keys pressed since `beginTyping` took the caret (taken inside `mutex_` where both are).
  std::mutex excursionMutex_;
  CaretExcursion excursion_;
  std::condition_variable restoreSignal_;
  bool stopping_ = false;
  std::thread restorer_;
};

LinuxKeyEventPoster::Engine::Engine(Options options) : options_(std::move(options)) {
  connection_ = x11::X11Connection::open(x11::displayName(options_.display));
  if (!connection_) return;
  xcb_connection_t* c = connection_->get();
  xtest_ = connection_->extensionOpcode("XTEST").has_value();
  // The keys go through the core keyboard's XTest keyboard, by which the tap tells them.
  if (connection_->extensionOpcode("XInputExtension") && hasXInput22(*connection_)) {
    pinClientPointer(*connection_);
    const auto devices = inputDevices(*connection_);
    if (const auto core = clientKeyboard(*connection_, devices))
      coreXTest_ = xtestKeyboardOf(devices, *core).value_or(0);
  }
  if (const auto xkb = x11::setUpXkb(c); xkb && coreXTest_ != 0) {
    // A key the program pressed and has not let go of yet (its process held up on a busy machine
    // between the two) must never repeat: a repeated arrow moves the caret under the selection, a
    // repeated letter doubles it. The server repeats a key of the XTest keyboard it came through:
    // that keyboard's repeat is off while the program runs (the user's own keyboards repeat).
    const auto controls = makeUniqueCPtr(xcb_xkb_get_controls_reply(c, xcb_xkb_get_controls(c, coreXTest_), nullptr));
    repeatWasOn_ = controls && (controls->enabledControls & XCB_XKB_BOOL_CTRL_REPEAT_KEYS) != 0;
    setXTestRepeat(false);
  }
  if (const auto xkb = x11::setUpXkb(c)) {
    xkbFirstEvent_ = xkb->firstEvent;
    deviceID_ = xkb->deviceID;
    constexpr std::uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
    constexpr std::uint16_t mapParts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS |
                                       XCB_XKB_MAP_PART_MODIFIER_MAP;
    x11::selectXkbEvents(c, XCB_XKB_ID_USE_CORE_KBD, events, mapParts, 0);
  }
  findKeys();
  if (const auto atom = makeUniqueCPtr(xcb_intern_atom_reply(
          c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(typingGroupProperty)), typingGroupProperty),
          nullptr))) {
    typingGroupAtom_ = atom->atom;
  }
  if (const auto atom = makeUniqueCPtr(
          xcb_intern_atom_reply(c,
                                xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(HeldKeyRecord::property)),
                                                HeldKeyRecord::property),
                                nullptr))) {
    heldKeysAtom_ = atom->atom;
  }
  releaseLeftKeys();
  restoreLeftGroup();
  xcb_flush(c);
  // The keymap now, not at the first key: what it takes falls on nobody's typing.
  loadKeymap();
  restorer_ = std::thread([this] { restorer(); });
}

LinuxKeyEventPoster::Engine::~Engine() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  restoreSignal_.notify_all();
  if (restorer_.joinable()) restorer_.join();
  restoreAll();
  std::lock_guard lock(mutex_);
  if (repeatWasOn_ && connection_ && !connection_->broken()) {
    setXTestRepeat(true);
    (void)makeUniqueCPtr(
        xcb_get_input_focus_reply(connection_->get(), xcb_get_input_focus(connection_->get()), nullptr));
  }
}

void LinuxKeyEventPoster::Engine::setXTestRepeat(bool on) {
  const std::uint8_t noKeys[32] = {};
  xcb_xkb_set_controls(connection_->get(), coreXTest_, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, XCB_XKB_BOOL_CTRL_REPEAT_KEYS,
                       on ? XCB_XKB_BOOL_CTRL_REPEAT_KEYS : 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, noKeys);
  xcb_flush(connection_->get());
}

void LinuxKeyEventPoster::Engine::releaseLeftKeys() {
  if (coreXTest_ == 0 || !xtest_ || heldKeysAtom_ == XCB_ATOM_NONE) return;
  xcb_connection_t* c = connection_->get();
  const auto record = makeUniqueCPtr(xcb_get_property_reply(
      c, xcb_get_property(c, 1, connection_->root(), heldKeysAtom_, XCB_ATOM_CARDINAL, 0, 64), nullptr));
  if (!record || record->format != 8 || xcb_get_property_value_length(record.get()) <= 0) return;
  const std::span<const std::uint8_t> recorded(static_cast<const std::uint8_t*>(xcb_get_property_value(record.get())),
                                               static_cast<std::size_t>(xcb_get_property_value_length(record.get())));
  const auto state = makeUniqueCPtr(xcb_input_query_device_state_reply(
      c, xcb_input_query_device_state(c, static_cast<std::uint8_t>(coreXTest_)), nullptr));
  if (state) {
    for (auto it = xcb_input_query_device_state_classes_iterator(state.get()); it.rem > 0;
         xcb_input_input_state_next(&it)) {
      if (it.data->class_id != XCB_INPUT_INPUT_CLASS_KEY) continue;
      const auto* keys = reinterpret_cast<const xcb_input_key_state_t*>(it.data);
      // Only what the predecessor recorded: other clients type through this keyboard too, and a
      // key one of them holds (xdotool keydown Shift_L) stays down.
      for (const std::uint8_t k : HeldKeyRecord::leftDown(keys->keys, recorded)) fake(k, false);
    }
  }
  // The predecessor's record goes; this program's starts empty.
  recordHeldKeys();
}

void LinuxKeyEventPoster::Engine::recordHeldKeys() {
  if (heldKeysAtom_ == XCB_ATOM_NONE) return;
  xcb_connection_t* c = connection_->get();
  const auto keys = heldKeys_.keys();
  if (keys.empty()) {
    xcb_delete_property(c, connection_->root(), heldKeysAtom_);
    return;
  }
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, connection_->root(), heldKeysAtom_, XCB_ATOM_CARDINAL, 8,
                      static_cast<std::uint32_t>(keys.size()), keys.data());
}

void LinuxKeyEventPoster::Engine::restoreLeftGroup() {
  if (typingGroupAtom_ == XCB_ATOM_NONE) return;
  xcb_connection_t* c = connection_->get();
  const auto left = makeUniqueCPtr(xcb_get_property_reply(
      c, xcb_get_property(c, 1, connection_->root(), typingGroupAtom_, XCB_ATOM_CARDINAL, 0, 2), nullptr));
  if (!left || left->format != 32 || xcb_get_property_value_length(left.get()) != 8) return;
  const auto* groups = static_cast<const std::uint32_t*>(xcb_get_property_value(left.get()));
  // Still the group the typing locked: the user has not chosen another since.
  if (const auto s = x11::xkbState(c); s && s->lockedGroup == groups[1] && groups[0] < 4) {
    xcb_xkb_latch_lock_state(c, XCB_XKB_ID_USE_CORE_KBD, 0, 0, 1, static_cast<std::uint8_t>(groups[0]), 0, 0, 0);
  }
}

void LinuxKeyEventPoster::Engine::recordGroups(std::optional<std::pair<std::uint8_t, std::uint8_t>> groups) {
  if (typingGroupAtom_ == XCB_ATOM_NONE) return;
  xcb_connection_t* c = connection_->get();
  if (!groups) {
    xcb_delete_property(c, connection_->root(), typingGroupAtom_);
    return;
  }
  const std::uint32_t values[2] = {groups->first, groups->second};
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, connection_->root(), typingGroupAtom_, XCB_ATOM_CARDINAL, 32, 2,
                      values);
}

void LinuxKeyEventPoster::Engine::findKeys() {
  const auto mapping = x11::keyboardMapping(connection_->get());
  if (!mapping) return;
  std::vector<std::uint8_t> empty;
  for (std::size_t k = 0; k < mapping->keyCount(); ++k) {
    const std::uint8_t keycode = mapping->keycode(k);
    const auto syms = mapping->symbols(k);
    const bool any = std::any_of(syms.begin(), syms.end(), [](xcb_keysym_t s) { return s != XCB_NO_SYMBOL; });
    const xcb_keysym_t sym = syms.front();
    if (!any) empty.push_back(keycode);
    if (sym == XKB_KEY_Shift_L) modifierKeycodes_[0] = keycode;
    if (sym == XKB_KEY_Control_L) modifierKeycodes_[1] = keycode;
    if (sym == XKB_KEY_Alt_L) modifierKeycodes_[2] = keycode;
    if (sym == XKB_KEY_Super_L) modifierKeycodes_[3] = keycode;
  }
  // Keys without symbols and without a position on the Mac keyboard: the highest ones first
  // (real keyboards use the low range). The first is kept bare, to make visible events that
  // change nothing; the others carry characters.
  std::sort(empty.begin(), empty.end(), std::greater<>());
  std::erase_if(empty, [](std::uint8_t k) { return keyboard::virtualKeyCode(keyboard::XKeycode{k}).has_value(); });
  if (empty.empty()) return;
  probeKeycode_ = empty.front();
  for (std::size_t i = 1; i < empty.size(); ++i) spares_.push_back(Spare{empty[i], XCB_NO_SYMBOL, 0});
}

void LinuxKeyEventPoster::Engine::loadKeymap() {
  if (deviceID_ < 0) return;
  auto keymap = x11::serverKeymap(connection_->get(), deviceID_);
  if (!keymap) return;
  state_.reset();
  keymap_ = std::move(keymap);
  state_.reset(xkb_state_new(keymap_.get()));
  keymapStale_ = false;
  index_.clear();
}

void LinuxKeyEventPoster::Engine::drainEvents() {
  while (const auto event = makeUniqueCPtr(xcb_poll_for_event(connection_->get()))) {
    const std::uint8_t type = event->response_type & 0x7F;
    if (type == xkbFirstEvent_ && xkbFirstEvent_ != 0) {
      const auto* m = reinterpret_cast<const xcb_xkb_map_notify_event_t*>(event.get());
      // The server tells of every keyboard's changes, whatever keyboard was asked about.
      if (m->deviceID != deviceID_) continue;
      if (m->xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY) {
        keymapStale_ = true;
      } else if (m->xkbType == XCB_XKB_MAP_NOTIFY) {
        // Our own remapping of spare keys changes nothing of the keyboard.
        for (unsigned k = m->firstKeySym; k < static_cast<unsigned>(m->firstKeySym) + m->nKeySyms; ++k) {
          if (!isSpare(k)) keymapStale_ = true;
        }
      }
    }
  }
}

void LinuxKeyEventPoster::Engine::fake(std::uint8_t keycode, bool press) {
  const std::uint64_t now = options_.clock->uptimeNanoseconds();
  options_.ownEvents->record(keycode, press ? OwnEventRecord::Kind::keyDown : OwnEventRecord::Kind::keyUp, userData_,
                             now, coreXTest_);
  // A press of the key just let go of, stamped with the same millisecond as the release, is taken
  // for the key repeating (Qt 5 reads it so, and KDE's editor then selects nothing with Shift and
  // the arrows): the server waits a millisecond before it, whatever the pauses here became.
  const bool again = press && lastKeycode_ == keycode && !lastWasPress_;
  // Recorded while it may be down: before it goes down, after it came up.
  if (press && heldKeys_.pressed(keycode)) recordHeldKeys();
  xcb_test_fake_input(connection_->get(), press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode,
                      again ? 1 : XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  if (!press && heldKeys_.released(keycode)) recordHeldKeys();
  lastKeycode_ = keycode;
  lastWasPress_ = press;
}

std::uint8_t LinuxKeyEventPoster::Engine::modifierKeycode(std::uint8_t kind) const {
  switch (kind) {
    case kindShift: return modifierKeycodes_[0];
    case kindControl: return modifierKeycodes_[1];
    case kindOption: return modifierKeycodes_[2];
    default: return modifierKeycodes_[3];
  }
}

bool LinuxKeyEventPoster::Engine::post(const SyntheticKeyEvent& event, std::int64_t userData) {
  std::unique_lock lock(mutex_);
  if (!connection_ || !xtest_ || connection_->broken()) return false;
  drainEvents();
  userData_ = userData;
  if (stopped_.load(std::memory_order_acquire)) {
    // Stopped: nothing goes down any more; a release goes out (it finds nothing down, as a rule).
    const bool releasing = event.kind == SyntheticKeyEvent::Kind::keyUp ||
                           (event.kind == SyntheticKeyEvent::Kind::flagsChanged &&
                            (kindsOfFlags(event.flags) & ~held_) == 0 && kindsOfFlags(event.flags) != held_);
    if (!releasing) return false;
  }
  bool made = false;
  switch (event.kind) {
    case SyntheticKeyEvent::Kind::flagsChanged: made = postFlags(event); break;
    case SyntheticKeyEvent::Kind::keyDown:
      // Before the text: a stop may come in the middle of it.
      {
        std::lock_guard followed(excursionMutex_);
        excursion_.pressed(event.keyCode, !event.unicode.empty(), event.flags | x11::flagsOfKinds(held_));
      }
      if (!event.unicode.empty()) {
        made = typeText(event, lock);
        if (made) pendingCarrier_ = event.keyCode;
      } else {
        made = postKey(event, true);
      }
      break;
    case SyntheticKeyEvent::Kind::keyUp:
      if (event.unicode.empty() && pendingCarrier_ == event.keyCode) {
        // The text was typed key by key with its own releases: the carrier's release is done.
        pendingCarrier_.reset();
        return true;
      }
      made = postKey(event, false);
      break;
  }
  xcb_flush(connection_->get());
  lock.unlock();
  restoreSignal_.notify_all();
  return made && !connection_->broken();
}

bool LinuxKeyEventPoster::Engine::postKey(const SyntheticKeyEvent& event, bool press) {
  const auto xkc = keyboard::xKeycode(event.keyCode);
  if (!xkc || event.keyCode >= transient_.size()) return false;
  const auto keycode = static_cast<std::uint8_t>(keyboard::rawValue(*xkc));
  if (press) {
    const auto need = static_cast<std::uint8_t>(kindsOfFlags(event.flags) & ~held_);
    for (const std::uint8_t kind : modifierKinds) {
      if ((need & kind) != 0) fake(modifierKeycode(kind), true);
    }
    transient_[event.keyCode] |= need;
    fake(keycode, true);
  } else {
    fake(keycode, false);
    const std::uint8_t release = transient_[event.keyCode];
    transient_[event.keyCode] = 0;
    for (auto it = std::rbegin(modifierKinds); it != std::rend(modifierKinds); ++it) {
      if ((release & *it) != 0) fake(modifierKeycode(*it), false);
    }
  }
  return true;
}

bool LinuxKeyEventPoster::Engine::postFlags(const SyntheticKeyEvent& event) {
  const std::uint8_t want = kindsOfFlags(event.flags);
  const auto change = static_cast<std::uint8_t>(want ^ held_);
  if (change == 0) {
    // Nothing to press: a bare key makes the event visible to listeners all the same.
    if (probeKeycode_ == 0) return false;
    fake(probeKeycode_, true);
    fake(probeKeycode_, false);
    return true;
  }
  for (const std::uint8_t kind : modifierKinds) {
    if ((change & kind) != 0) fake(modifierKeycode(kind), (want & kind) != 0);
  }
  held_ = want;
  return true;
}

std::optional<std::pair<std::uint8_t, bool>> LinuxKeyEventPoster::Engine::directKey(char32_t c, std::uint32_t group,
                                                                                    std::uint8_t locked) {
  if (keymapStale_) loadKeymap();
  if (!keymap_ || !state_ || group >= xkb_keymap_num_layouts(keymap_.get())) return std::nullopt;
  auto [entry, fresh] = index_.try_emplace(group);
  auto& index = entry->second;
  if (fresh) {
    const xkb_keycode_t min = xkb_keymap_min_keycode(keymap_.get());
    const xkb_keycode_t max = std::min<xkb_keycode_t>(xkb_keymap_max_keycode(keymap_.get()), 255);
    for (xkb_keycode_t k = min; k <= max; ++k) {
      if (isSpare(k)) continue;
      // Keys with fewer groups than the keymap do not take part in the others.
      if (group >= xkb_keymap_num_layouts_for_key(keymap_.get(), k)) continue;
      const xkb_level_index_t levels = std::min<xkb_level_index_t>(
          xkb_keymap_num_levels_for_key(keymap_.get(), k, group), 4);
      for (xkb_level_index_t level = 0; level < levels; ++level) {
        const xkb_keysym_t* syms = nullptr;
        if (xkb_keymap_key_get_syms_by_level(keymap_.get(), k, group, level, &syms) != 1) continue;
        const std::uint32_t u = xkb_keysym_to_utf32(syms[0]);
        if (u != 0) index[static_cast<char32_t>(u)].push_back(static_cast<std::uint8_t>(k));
      }
    }
  }
  const auto it = index.find(c);
  if (it == index.end()) return std::nullopt;
  for (const std::uint8_t k : it->second) {
    for (const bool shift : {false, true}) {
      xkb_state_update_mask(state_.get(), shift ? XCB_MOD_MASK_SHIFT : 0, 0, locked, 0, 0, group);
      if (xkb_state_key_get_utf32(state_.get(), k) == static_cast<std::uint32_t>(c)) return std::pair{k, shift};
    }
  }
  return std::nullopt;
}

LinuxKeyEventPoster::Engine::Spare* LinuxKeyEventPoster::Engine::spareFor(xcb_keysym_t sym,
                                                                          std::unique_lock<std::mutex>& lock) {
  if (spares_.empty()) return nullptr;
  for (Spare& s : spares_) {
    if (s.mappedTo == sym) return &s;
  }
  for (Spare& s : spares_) {
    if (s.mappedTo == XCB_NO_SYMBOL) return &s;
  }
  // Every spare carries a character: take the one used longest ago, once clients have read it.
  Spare* oldest = &*std::min_element(spares_.begin(), spares_.end(),
                                     [](const Spare& a, const Spare& b) { return a.lastUsedNS < b.lastUsedNS; });
  const std::uint64_t ready = oldest->lastUsedNS + options_.remapSettleNS;
  const std::uint64_t now = options_.clock->uptimeNanoseconds();
  if (ready > now) {
    xcb_flush(connection_->get());
    lock.unlock();
    options_.pause(ready - now);
    lock.lock();
  }
  return oldest;
}

void LinuxKeyEventPoster::Engine::remap(Spare& spare, xcb_keysym_t sym) {
  const xcb_keysym_t syms[2] = {sym, sym};
  xcb_change_keyboard_mapping(connection_->get(), 1, spare.keycode, 2, syms);
  spare.mappedTo = sym;
}

bool LinuxKeyEventPoster::Engine::typeText(const SyntheticKeyEvent& event, std::unique_lock<std::mutex>& lock) {
  if (!unicode::isValidUtf8(event.unicode)) return false;
  std::u32string text;
  for (std::size_t pos = 0; pos < event.unicode.size();) text.push_back(unicode::decodeNext(event.unicode, pos));
  for (const char32_t ch : text) {
    if (isControl(ch)) return false;
  }
  xcb_connection_t* c = connection_->get();
  // The user's group, and the core keyboard's locked group and modifiers now.
  std::uint32_t group = 0;
  std::uint8_t lockedGroup = 0;
  std::uint8_t locked = 0;
  if (const auto s = x11::xkbState(c)) {
    group = s->group;
    lockedGroup = s->lockedGroup;
    locked = s->lockedMods;
  }
  const std::uint32_t userGroup = group;
  if (keymapStale_) loadKeymap();
  const std::uint32_t groups = keymap_ ? xkb_keymap_num_layouts(keymap_.get()) : 1;
  // Characters of another group are typed on that group's keys with the core keyboard's group
  // locked for the moment (the user's keys are held meanwhile, and go through in their own group
  // once it is back): every key event carries its group, and the applications that read the
  // group of the keyboard's state rather than the event's (Qt 5) see it there too. Only
  // characters of no group need a key remapped.
  std::uint32_t typingGroup = group;
  bool lockedOwn = false;
  const auto lockGroup = [&](std::uint32_t g) {
    if (g == typingGroup) return;
    // Whoever asks for the user's layout meanwhile is told the user's group.
    if (!lockedOwn) x11::ProgramGroupLock::begin(userGroup);
    lockedOwn = true;
    // Recorded first: a program killed now leaves the user's group to its successor.
    recordGroups(std::pair{lockedGroup, static_cast<std::uint8_t>(g)});
    xcb_xkb_latch_lock_state(c, XCB_XKB_ID_USE_CORE_KBD, 0, 0, 1, static_cast<std::uint8_t>(g), 0, 0, 0);
    typingGroup = g;
  };
  const auto press = [&](std::uint8_t keycode, bool shift) {
    shift = shift && (held_ & kindShift) == 0;
    if (shift) fake(modifierKeycodes_[0], true);
    fake(keycode, true);
    fake(keycode, false);
    if (shift) fake(modifierKeycodes_[0], false);
    xcb_flush(c);
  };
  bool made = true;
  for (const char32_t ch : text) {
    // Stopped meanwhile (the keys it typed under were let go): not a character more.
    if (stopped_.load(std::memory_order_acquire)) {
      made = false;
      break;
    }
    std::optional<std::pair<std::uint8_t, bool>> key;
    std::uint32_t keyGroup = typingGroup;
    // The group in use first, then the user's, then the others.
    key = directKey(ch, typingGroup, locked);
    if (!key && typingGroup != userGroup) {
      key = directKey(ch, userGroup, locked);
      keyGroup = userGroup;
    }
    for (std::uint32_t g = 0; !key && g < groups; ++g) {
      if (g == userGroup || g == typingGroup) continue;
      key = directKey(ch, g, locked);
      keyGroup = g;
    }
    if (key) {
      lockGroup(keyGroup);
      press(key->first, key->second);
      options_.pause(options_.keyPauseNS);
      continue;
    }
    lockGroup(group);
    const xcb_keysym_t sym = xkb_utf32_to_keysym(static_cast<std::uint32_t>(ch));
    Spare* spare = sym == XKB_KEY_NoSymbol ? nullptr : spareFor(sym, lock);
    if (spare == nullptr || stopped_.load(std::memory_order_acquire)) {
      made = false;
      break;
    }
    if (spare->mappedTo != sym) remap(*spare, sym);
    press(spare->keycode, false);
    spare->lastUsedNS = options_.clock->uptimeNanoseconds();
    options_.pause(options_.remappedKeyPauseNS);
  }
  if (typingGroup != group) xcb_xkb_latch_lock_state(c, XCB_XKB_ID_USE_CORE_KBD, 0, 0, 1, lockedGroup, 0, 0, 0);
  if (lockedOwn) {
    recordGroups(std::nullopt);
    (void)makeUniqueCPtr(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    x11::ProgramGroupLock::end();
  }
  return made;
}

std::uint64_t LinuxKeyEventPoster::Engine::modifierFlags() const {
  std::lock_guard lock(mutex_);
  if (!connection_ || connection_->broken()) return 0;
  const auto s = x11::xkbState(connection_->get());
  return s ? x11::flagsOfCoreModifiers(s->mods) : 0;
}

void LinuxKeyEventPoster::Engine::stopTyping() {
  stopped_.store(true, std::memory_order_release);
  // A character under way ends at once and lets go of its Shift and group itself; a thread held
  // up inside one (the machine starved it) is not waited for long.
  std::unique_lock lock(mutex_, std::defer_lock);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
  while (!lock.try_lock()) {
    if (std::chrono::steady_clock::now() >= until) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!connection_ || connection_->broken()) return;
  // The key whose release is due, then the modifiers held around it and by the walk.
  if (lastWasPress_ && lastKeycode_ != 0) fake(lastKeycode_, false);
  std::uint8_t down = held_;
  for (std::uint8_t& t : transient_) {
    down |= t;
    t = 0;
  }
  for (auto it = std::rbegin(modifierKinds); it != std::rend(modifierKinds); ++it) {
    if ((down & *it) != 0) fake(modifierKeycode(*it), false);
  }
  held_ = 0;
  pendingCarrier_.reset();
  // The caret back where the typing found it: the user's keys would go into the middle of the
  // text, or type over the word it selected to replace.
  std::vector<std::uint16_t> wayBack;
  {
    std::lock_guard followed(excursionMutex_);
    wayBack = excursion_.wayBack();
    excursion_.begin();
  }
  for (const std::uint16_t key : wayBack) {
    if (const auto xkc = keyboard::xKeycode(key)) {
      fake(static_cast<std::uint8_t>(keyboard::rawValue(*xkc)), true);
      fake(static_cast<std::uint8_t>(keyboard::rawValue(*xkc)), false);
    }
  }
  xcb_connection_t* c = connection_->get();
  (void)makeUniqueCPtr(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

void LinuxKeyEventPoster::Engine::restoreSettled(std::uint64_t now) {
  bool changed = false;
  for (Spare& s : spares_) {
    if (s.mappedTo != XCB_NO_SYMBOL && s.lastUsedNS + options_.remapSettleNS <= now) {
      remap(s, XCB_NO_SYMBOL);
      changed = true;
    }
  }
  if (changed) xcb_flush(connection_->get());
}

void LinuxKeyEventPoster::Engine::restorer() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    const std::uint64_t now = options_.clock->uptimeNanoseconds();
    restoreSettled(now);
    std::uint64_t next = UINT64_MAX;
    for (const Spare& s : spares_) {
      if (s.mappedTo != XCB_NO_SYMBOL) next = std::min(next, s.lastUsedNS + options_.remapSettleNS);
    }
    if (next == UINT64_MAX) {
      restoreSignal_.wait(lock);
    } else {
      restoreSignal_.wait_for(lock, std::chrono::nanoseconds(next > now ? next - now : 0));
    }
  }
}

void LinuxKeyEventPoster::Engine::restoreAll() {
  std::unique_lock lock(mutex_);
  if (!connection_ || connection_->broken()) return;
  std::uint64_t latest = 0;
  for (const Spare& s : spares_) {
    if (s.mappedTo != XCB_NO_SYMBOL) latest = std::max(latest, s.lastUsedNS + options_.remapSettleNS);
  }
  if (latest == 0) return;
  const std::uint64_t now = options_.clock->uptimeNanoseconds();
  if (latest > now) {
    lock.unlock();
    options_.pause(latest - now);
    lock.lock();
  }
  restoreSettled(std::max(latest, options_.clock->uptimeNanoseconds()));
  // A round trip: the restored mappings have reached the server.
  (void)makeUniqueCPtr(xcb_get_input_focus_reply(connection_->get(), xcb_get_input_focus(connection_->get()), nullptr));
}

namespace {

class XTestSource final : public SyntheticEventSource {
 public:
  XTestSource(std::shared_ptr<LinuxKeyEventPoster::Engine> engine, std::optional<std::int64_t> userData)
      : engine_(std::move(engine)), userData_(userData) {}
  bool post(const SyntheticKeyEvent& event, EventTapLocation /*location: X has one event stream*/) override {
    return engine_->post(event, event.userData != 0 ? event.userData : userData_.value_or(0));
  }

 private:
  std::shared_ptr<LinuxKeyEventPoster::Engine> engine_;
  std::optional<std::int64_t> userData_;
};

}  // namespace

LinuxKeyEventPoster::LinuxKeyEventPoster() : LinuxKeyEventPoster(Options{}) {}

LinuxKeyEventPoster::LinuxKeyEventPoster(Options options) {
  if (!options.ownEvents) options.ownEvents = sharedOwnEventRecord();
  if (options.clock == nullptr) options.clock = &SystemClock::shared();
  if (!options.pause) options.pause = defaultPause;
  engine_ = std::make_shared<Engine>(std::move(options));
}

LinuxKeyEventPoster::~LinuxKeyEventPoster() = default;

std::unique_ptr<SyntheticEventSource> LinuxKeyEventPoster::createSource(std::optional<std::int64_t> defaultUserData) {
  if (!engine_->available()) return nullptr;
  return std::make_unique<XTestSource>(engine_, defaultUserData);
}

std::uint64_t LinuxKeyEventPoster::currentModifierFlags() const { return engine_->modifierFlags(); }
bool LinuxKeyEventPoster::available() const { return engine_->available(); }
std::size_t LinuxKeyEventPoster::spareKeycodeCount() const { return engine_->spareCount(); }
void LinuxKeyEventPoster::restoreRemappedKeys() { engine_->restoreAll(); }
void LinuxKeyEventPoster::sync() { engine_->sync(); }
void LinuxKeyEventPoster::stopTyping() { engine_->stopTyping(); }
void LinuxKeyEventPoster::resumeTyping() { engine_->resumeTyping(); }
void LinuxKeyEventPoster::beginTyping() { engine_->beginTyping(); }

}  // namespace morvelt::linux_desktop
