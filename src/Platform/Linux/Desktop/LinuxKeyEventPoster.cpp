#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include <xcb/xinput.h>
#include <xcb/xtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

#include "Platform/Base/SystemClock.h"
#include "Platform/Base/Unicode.h"
#include "Platform/Keyboard/KeyCodes.h"
#include "Platform/Linux/Desktop/ClientProcess.h"
#include "Platform/Linux/Desktop/LinuxKeyEventPoster.h"
#include "Platform/Linux/Desktop/OwnEventRecord.h"
#include "Platform/Linux/Desktop/XInput.h"
#include "Platform/Linux/X11/KeyboardMapping.h"
#include "Platform/Linux/X11/ModifierKeys.h"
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
  [[nodiscard]] bool ownKeyboard() const {
    std::lock_guard lock(mutex_);
    return own_ != nullptr;
  }
  bool post(const SyntheticKeyEvent& event, std::int64_t userData);
  std::uint64_t modifierFlags() const;
  std::size_t spareCount() const {
    std::lock_guard lock(mutex_);
    return spares_.size();
  }
  void restoreAll();
  void sync() {
    std::lock_guard lock(mutex_);
    if (!connection_ || connection_->broken()) return;
    xcb_connection_t* c = typingConnection();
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
  void drainTypingEvents();
  // Where the keys go out: the own keyboard's connection, else the core keyboard's.
  [[nodiscard]] xcb_connection_t* typingConnection() const { return typing_ ? typing_->get() : connection_->get(); }
  [[nodiscard]] xcb_xkb_device_spec_t typingKeyboard() const {
    return own_ ? own_->devices().keyboard : static_cast<xcb_xkb_device_spec_t>(XCB_XKB_ID_USE_CORE_KBD);
  }
  // Moves the own keyboard's pointer over a point that shows the core keyboard's focus window,
  // for the keys that follow. False when there is no such point.
  bool aim();
  // A point of the screen where `window` shows (no other window covers it).
  std::optional<std::pair<std::int32_t, std::int32_t>> pointShowing(xcb_window_t window);
  // Whether the point aimed at still shows the window aimed at, which still has the focus.
  bool stillOnTarget();
  // The windows from the root down to the deepest one that shows the point (x, y).
  std::vector<xcb_window_t> windowsAt(std::int32_t x, std::int32_t y);
  // The own keyboard's pointer goes back to its rest.
  void rest();
  // Whether the client of `window` reads keys in the core keyboard's group, not the event's.
  bool readsCoreGroup(xcb_window_t window);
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
  // The core keyboard's side: its keymap and state (the user's), the spare keys' symbols.
  std::unique_ptr<x11::X11Connection> connection_;
  // The own keyboard, and the connection whose core input goes through it.
  std::shared_ptr<OwnKeyboard> own_;
  std::unique_ptr<x11::X11Connection> typing_;
  std::uint8_t typingXInput_ = 0;          // XInput's major opcode there
  bool aimed_ = false;                     // its pointer is over `target_`, at (aimX_, aimY_)
  xcb_window_t target_ = XCB_WINDOW_NONE;  // the core keyboard's focus when aimed
  xcb_window_t shown_ = XCB_WINDOW_NONE;   // the window under the pointer that passes the keys on to it
  std::int32_t aimX_ = 0;
  std::int32_t aimY_ = 0;
  std::uint64_t checkedNS_ = 0;  // when the point was last found to show `target_`
  std::uint64_t lastKeyNS_ = 0;
  std::array<bool, 256> down_{};  // the keys pressed and not yet let go of
  int downCount_ = 0;
  xcb_atom_t pidAtom_ = XCB_ATOM_NONE;
  std::unordered_map<std::int32_t, bool> coreGroupReaders_;  // by process
  bool xtest_ = false;
  std::uint8_t xkbFirstEvent_ = 0;
  std::int32_t deviceID_ = -1;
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
  std::condition_variable restoreSignal_;
  bool stopping_ = false;
  std::thread restorer_;
};

LinuxKeyEventPoster::Engine::Engine(Options options) : options_(std::move(options)) {
  connection_ = x11::X11Connection::open(x11::displayName(options_.display));
  if (!connection_) return;
  xcb_connection_t* c = connection_->get();
  xtest_ = connection_->extensionOpcode("XTEST").has_value();
  pidAtom_ = connection_->atom("_NET_WM_PID");
  // The keys go through the core keyboard, whose XTest slave the tap knows as this program's.
  if (connection_->extensionOpcode("XInputExtension") && hasXInput22(*connection_)) pinClientPointer(*connection_);
  if (const auto xkb = x11::setUpXkb(c)) {
    xkbFirstEvent_ = xkb->firstEvent;
    deviceID_ = xkb->deviceID;
    constexpr std::uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
    constexpr std::uint16_t mapParts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS |
                                       XCB_XKB_MAP_PART_MODIFIER_MAP;
    x11::selectXkbEvents(c, XCB_XKB_ID_USE_CORE_KBD, events, mapParts, 0);
  }
  findKeys();
  xcb_flush(c);
  if (options_.ownKeyboard && xtest_) {
    // A connection whose core input (XTest's) goes through the own pair.
    typing_ = x11::X11Connection::open(x11::displayName(options_.display));
    if (typing_ && hasXInput22(*typing_) && x11::setUpXkb(typing_->get())) {
      xcb_input_xi_set_client_pointer(typing_->get(), XCB_NONE, options_.ownKeyboard->devices().pointer);
      typingXInput_ = typing_->extensionOpcode("XInputExtension").value_or(0);
      xcb_flush(typing_->get());
      own_ = options_.ownKeyboard;
      // The keymap now, not at the first key: what it takes falls on nobody's typing.
      loadKeymap();
    } else {
      typing_.reset();
    }
  }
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
  rest();
  own_.reset();
  typing_.reset();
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
  // The server moves the own keyboard's group and modifiers by its keymap: the same as the
  // core keyboard's, whose symbols the applications read the keys with.
  if (own_) own_->copyKeymap();
}

void LinuxKeyEventPoster::Engine::drainTypingEvents() {
  // Errors of requests nobody waited for (a window that went while it was looked at).
  if (!typing_) return;
  while (const auto event = makeUniqueCPtr(xcb_poll_for_event(typing_->get()))) {
  }
}

void LinuxKeyEventPoster::Engine::drainEvents() {
  drainTypingEvents();
  while (const auto event = makeUniqueCPtr(xcb_poll_for_event(connection_->get()))) {
    const std::uint8_t type = event->response_type & 0x7F;
    if (type == xkbFirstEvent_ && xkbFirstEvent_ != 0) {
      const auto* m = reinterpret_cast<const xcb_xkb_map_notify_event_t*>(event.get());
      // The server tells of every keyboard's changes, whatever keyboard was asked about: the own
      // keyboard's, which `loadKeymap` makes, would start it all over again at every key.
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
  lastKeyNS_ = now;
  if (down_[keycode] != press) downCount_ += press ? 1 : -1;
  down_[keycode] = press;
  options_.ownEvents->record(keycode, press ? OwnEventRecord::Kind::keyDown : OwnEventRecord::Kind::keyUp, userData_,
                             now);
  xcb_test_fake_input(typingConnection(), press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, XCB_NONE,
                      0, 0, 0);
}

std::vector<xcb_window_t> LinuxKeyEventPoster::Engine::windowsAt(std::int32_t x, std::int32_t y) {
  xcb_connection_t* c = connection_->get();
  const xcb_window_t root = connection_->root();
  std::vector<xcb_window_t> chain{root};
  for (int depth = 0; depth < 32; ++depth) {
    const auto at = makeUniqueCPtr(xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, root, chain.back(), static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)),
        nullptr));
    if (!at || at->child == XCB_WINDOW_NONE) break;
    chain.push_back(at->child);
  }
  return chain;
}

std::optional<std::pair<std::int32_t, std::int32_t>> LinuxKeyEventPoster::Engine::pointShowing(xcb_window_t window) {
  xcb_connection_t* c = connection_->get();
  const xcb_window_t root = connection_->root();
  const auto geometry = makeUniqueCPtr(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
  const auto origin =
      makeUniqueCPtr(xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr));
  const auto screen = makeUniqueCPtr(xcb_get_geometry_reply(c, xcb_get_geometry(c, root), nullptr));
  if (!geometry || !origin || !screen) return std::nullopt;
  // The part of the window on the screen; its middle first, then points spread over it.
  const std::int32_t left = std::max<std::int32_t>(origin->dst_x, 0);
  const std::int32_t top = std::max<std::int32_t>(origin->dst_y, 0);
  const std::int32_t right = std::min<std::int32_t>(origin->dst_x + geometry->width, screen->width);
  const std::int32_t bottom = std::min<std::int32_t>(origin->dst_y + geometry->height, screen->height);
  // A window of a pixel or two is a toolkit's focus window, never meant to be seen.
  if (right - left < 3 || bottom - top < 3) return std::nullopt;
  std::vector<std::pair<std::int32_t, std::int32_t>> candidates;
  candidates.emplace_back((left + right) / 2, (top + bottom) / 2);
  constexpr int steps = 4;
  for (int i = 0; i < steps; ++i) {
    for (int j = 0; j < steps; ++j) {
      const std::pair<std::int32_t, std::int32_t> p{left + (right - left) * (2 * j + 1) / (2 * steps),
                                                    top + (bottom - top) * (2 * i + 1) / (2 * steps)};
      if (std::find(candidates.begin(), candidates.end(), p) == candidates.end()) candidates.push_back(p);
    }
  }
  for (const auto& [x, y] : candidates) {
    const auto chain = windowsAt(x, y);
    if (std::find(chain.begin(), chain.end(), window) != chain.end()) return std::pair{x, y};
  }
  return std::nullopt;
}

bool LinuxKeyEventPoster::Engine::aim() {
  checkedNS_ = options_.clock->uptimeNanoseconds();
  const OwnKeyboard::Devices& own = own_->devices();
  xcb_connection_t* c = connection_->get();
  const xcb_window_t root = connection_->root();
  const xcb_window_t focus = focusOf(*connection_, own.coreKeyboard).value_or(XCB_WINDOW_NONE);
  if (focus == XCB_WINDOW_NONE) return false;
  std::optional<std::pair<std::int32_t, std::int32_t>> point;
  xcb_window_t shown = focus;
  if (focus == XCB_INPUT_FOCUS_POINTER_ROOT || focus == root) {
    // The core keyboard's keys go to the window under the core pointer.
    const auto pointer = makeUniqueCPtr(xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr));
    if (pointer && pointer->same_screen != 0) point = std::pair{pointer->root_x, pointer->root_y};
  } else {
    // The focus window, or, where it shows nowhere (toolkits give the focus to a 1x1 window of
    // their own inside the top-level one, which passes the keys on), the nearest window around
    // it of the same client: keys that come to a window go up to its ancestors, never down.
    const std::uint32_t clientBits = ~xcb_get_setup(c)->resource_id_mask;
    for (int depth = 0; depth < 8 && !point; ++depth) {
      point = pointShowing(shown);
      if (point) break;
      const auto tree = makeUniqueCPtr(xcb_query_tree_reply(c, xcb_query_tree(c, shown), nullptr));
      if (!tree || tree->parent == XCB_WINDOW_NONE || tree->parent == root ||
          (tree->parent & clientBits) != (focus & clientBits)) {
        break;
      }
      shown = tree->parent;
    }
  }
  if (!point) return false;
  xcb_input_xi_warp_pointer(typing_->get(), XCB_NONE, root, 0, 0, 0, 0, point->first * 65536, point->second * 65536,
                            own.pointer);
  aimed_ = true;
  target_ = focus;
  shown_ = shown;
  aimX_ = point->first;
  aimY_ = point->second;
  checkedNS_ = options_.clock->uptimeNanoseconds();
  return true;
}

bool LinuxKeyEventPoster::Engine::stillOnTarget() {
  const xcb_window_t focus = focusOf(*connection_, own_->devices().coreKeyboard).value_or(XCB_WINDOW_NONE);
  if (focus != target_) return false;
  if (focus == XCB_INPUT_FOCUS_POINTER_ROOT || focus == connection_->root()) return true;
  const auto chain = windowsAt(aimX_, aimY_);
  return std::find(chain.begin(), chain.end(), shown_) != chain.end();
}

bool LinuxKeyEventPoster::Engine::readsCoreGroup(xcb_window_t window) {
  const auto pid = ClientProcess::of(*connection_, window, pidAtom_, true);
  if (!pid) return false;
  if (const auto known = coreGroupReaders_.find(*pid); known != coreGroupReaders_.end()) return known->second;
  // Qt 5's X11 platform keeps its own state of the core keyboard and reads each key with it.
  bool qt5 = false;
  std::ifstream maps("/proc/" + std::to_string(*pid) + "/maps");
  std::string line;
  for (std::size_t lines = 0; !qt5 && lines < 200'000 && std::getline(maps, line); ++lines) {
    qt5 = line.find("/libQt5Gui.so") != std::string::npos;
  }
  if (coreGroupReaders_.size() > 256) coreGroupReaders_.clear();
  coreGroupReaders_[*pid] = qt5;
  return qt5;
}

void LinuxKeyEventPoster::Engine::rest() {
  if (!own_ || !aimed_ || !typing_ || typing_->broken()) return;
  drainTypingEvents();
  xcb_connection_t* t = typing_->get();
  const OwnKeyboard::Rest at = own_->rest();
  // Its window on top again, in case another came over it since.
  const std::uint32_t above = XCB_STACK_MODE_ABOVE;
  xcb_configure_window(t, at.window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
  xcb_input_xi_warp_pointer(t, XCB_NONE, typing_->root(), 0, 0, 0, 0, at.x * 65536, at.y * 65536,
                            own_->devices().pointer);
  xcb_flush(t);
  aimed_ = false;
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
  if (own_ && keymapStale_) loadKeymap();
  if (own_) {
    // The keys go to the window under the own keyboard's pointer: over the core keyboard's
    // focus window, checked again now and then while it types. Like the core keyboard's keys,
    // they follow the focus where it moved on, and go nowhere without one (into the pointer's
    // rest, a window of the program's that takes nothing).
    bool onTarget = aimed_;
    if (onTarget && options_.clock->uptimeNanoseconds() - checkedNS_ >= options_.recheckNS) {
      onTarget = stillOnTarget();
      if (onTarget) checkedNS_ = options_.clock->uptimeNanoseconds();
    }
    if (!onTarget && !aim()) rest();
  }
  userData_ = userData;
  bool made = false;
  switch (event.kind) {
    case SyntheticKeyEvent::Kind::flagsChanged: made = postFlags(event); break;
    case SyntheticKeyEvent::Kind::keyDown:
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
  if (typing_) xcb_flush(typing_->get());
  lock.unlock();
  restoreSignal_.notify_all();
  return made && !connection_->broken() && !(typing_ && typing_->broken());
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
  xcb_connection_t* t = typingConnection();
  // The user's group, and the state of the keyboard the keys go through (the same keyboard
  // without an own one): the group its keys carry now, its locked group and modifiers.
  std::uint32_t userGroup = 0;
  std::uint8_t userLockedGroup = 0;
  std::uint8_t userLockedMods = 0;
  if (const auto s = x11::xkbState(c)) {
    userGroup = s->group;
    userLockedGroup = s->lockedGroup;
    userLockedMods = s->lockedMods;
  }
  std::uint32_t group = userGroup;
  std::uint8_t lockedGroup = 0;
  std::uint8_t locked = 0;
  if (const auto s = x11::xkbState(t, typingKeyboard())) {
    group = s->group;
    lockedGroup = s->lockedGroup;
    locked = s->lockedMods;
  }
  if (keymapStale_) loadKeymap();
  const std::uint32_t groups = keymap_ ? xkb_keymap_num_layouts(keymap_.get()) : 1;
  // Characters of another group are typed on that group's keys with the group locked for the
  // moment: every key event carries its group, so a client that lags behind still reads it
  // right. Only characters of no group need a key remapped.
  std::uint32_t typingGroup = group;
  const auto lockGroup = [&](std::uint32_t g) {
    if (g == typingGroup) return;
    xcb_xkb_latch_lock_state(t, typingKeyboard(), 0, 0, 1, static_cast<std::uint8_t>(g), 0, 0, 0);
    typingGroup = g;
  };
  // A client that reads every key in the core keyboard's group, whatever group the event says
  // (Qt 5), gets the core keyboard's group locked to the key's for the moment too: the user's
  // keys are held meanwhile, and go through in their own group once it is back. The request
  // travels with the keys, on their connection.
  const bool coreToo = own_ && aimed_ && readsCoreGroup(target_);
  std::uint32_t coreGroup = userGroup;
  const auto lockCoreGroup = [&](std::uint32_t g) {
    if (!coreToo || g == coreGroup) return;
    xcb_xkb_latch_lock_state(t, own_->devices().coreKeyboard, 0, 0, 1, static_cast<std::uint8_t>(g), 0, 0, 0);
    coreGroup = g;
  };
  // Such a client reads Shift from the core keyboard's state alone too: a capital gets Shift
  // locked there for its key ("Це" came out "це").
  const auto press = [&](std::uint8_t keycode, bool shift) {
    shift = shift && (held_ & kindShift) == 0;
    const bool coreShift = shift && coreToo && (userLockedMods & XCB_MOD_MASK_SHIFT) == 0;
    if (coreShift) {
      xcb_xkb_latch_lock_state(t, own_->devices().coreKeyboard, XCB_MOD_MASK_SHIFT, XCB_MOD_MASK_SHIFT, 0, 0, 0, 0, 0);
    }
    if (shift) fake(modifierKeycodes_[0], true);
    fake(keycode, true);
    fake(keycode, false);
    if (shift) fake(modifierKeycodes_[0], false);
    if (coreShift) xcb_xkb_latch_lock_state(t, own_->devices().coreKeyboard, XCB_MOD_MASK_SHIFT, 0, 0, 0, 0, 0, 0);
    xcb_flush(t);
  };
  bool made = true;
  for (const char32_t ch : text) {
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
      lockCoreGroup(keyGroup);
      press(key->first, key->second);
      options_.pause(options_.keyPauseNS);
      continue;
    }
    lockGroup(group);
    const xcb_keysym_t sym = xkb_utf32_to_keysym(static_cast<std::uint32_t>(ch));
    Spare* spare = sym == XKB_KEY_NoSymbol ? nullptr : spareFor(sym, lock);
    if (spare == nullptr) {
      made = false;
      break;
    }
    if (spare->mappedTo != sym) {
      remap(*spare, sym);
      // The applications read the key with the core keyboard's symbols: the new one is in
      // place before the key goes out on the other connection.
      if (t != c) (void)makeUniqueCPtr(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    press(spare->keycode, false);
    spare->lastUsedNS = options_.clock->uptimeNanoseconds();
    options_.pause(options_.remappedKeyPauseNS);
  }
  if (typingGroup != group) xcb_xkb_latch_lock_state(t, typingKeyboard(), 0, 0, 1, lockedGroup, 0, 0, 0);
  if (coreGroup != userGroup) {
    xcb_xkb_latch_lock_state(t, own_->devices().coreKeyboard, 0, 0, 1, userLockedGroup, 0, 0, 0);
  }
  return made;
}

std::uint64_t LinuxKeyEventPoster::Engine::modifierFlags() const {
  std::lock_guard lock(mutex_);
  if (!connection_ || connection_->broken()) return 0;
  const auto s = x11::xkbState(connection_->get());
  return s ? x11::flagsOfCoreModifiers(s->mods) : 0;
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
    // Never while a key is down: its release goes where its press went.
    if (aimed_ && downCount_ == 0 && lastKeyNS_ + options_.restNS <= now) rest();
    std::uint64_t next = aimed_ && downCount_ == 0 ? lastKeyNS_ + options_.restNS : UINT64_MAX;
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
bool LinuxKeyEventPoster::typesThroughOwnKeyboard() const { return engine_->ownKeyboard(); }
std::size_t LinuxKeyEventPoster::spareKeycodeCount() const { return engine_->spareCount(); }
void LinuxKeyEventPoster::restoreRemappedKeys() { engine_->restoreAll(); }
void LinuxKeyEventPoster::sync() { engine_->sync(); }

}  // namespace morvelt::linux_desktop
