#include "Platform/Linux/Desktop/LinuxHotkeyRegistrar.h"

#include <poll.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <map>
#include <thread>
#include <vector>

#include "Platform/Base/UniqueCPtr.h"
#include "Platform/Base/WakeSignal.h"
#include "Platform/Keyboard/KeyCodes.h"
#include "Platform/Linux/X11/KeyboardMapping.h"
#include "Platform/Linux/X11/X11Connection.h"
#include "Platform/Linux/X11/XcbKeyboard.h"

namespace morvelt::linux_desktop {
namespace {

constexpr std::uint32_t kCommand = 0x100;
constexpr std::uint32_t kShift = 0x200;
constexpr std::uint32_t kOption = 0x800;
constexpr std::uint32_t kControl = 0x1000;

constexpr std::uint8_t kBadValue = 2;
constexpr std::uint8_t kBadAccess = 10;

constexpr xcb_keysym_t kNumLock = 0xff7f;
constexpr xcb_keysym_t kAltL = 0xffe9;
constexpr xcb_keysym_t kAltR = 0xffea;
constexpr xcb_keysym_t kSuperL = 0xffeb;
constexpr xcb_keysym_t kSuperR = 0xffec;

// Where the keymap puts Num Lock, Super and Alt among the core modifiers.
struct ModifierBits {
  std::uint16_t numLock = XCB_MOD_MASK_2;
  std::uint16_t super = XCB_MOD_MASK_4;
  std::uint16_t alt = XCB_MOD_MASK_1;
};

ModifierBits modifierBits(xcb_connection_t* c) {
  ModifierBits bits;
  const auto mapping = x11::keyboardMapping(c);
  const auto reply = makeUniqueCPtr(xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
  if (!mapping || !reply) return bits;
  const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(reply.get());
  const int perModifier = reply->keycodes_per_modifier;
  std::optional<std::uint16_t> numLock, super, alt;
  // Mod1 to Mod5 (Shift, Lock and Control are fixed).
  for (int mod = 3; mod < 8; ++mod) {
    const auto bit = static_cast<std::uint16_t>(1u << mod);
    for (int i = 0; i < perModifier; ++i) {
      const xcb_keycode_t keycode = keycodes[mod * perModifier + i];
      if (keycode < mapping->first || keycode - mapping->first >= static_cast<int>(mapping->keyCount())) continue;
      for (const xcb_keysym_t sym : mapping->symbols(static_cast<std::size_t>(keycode - mapping->first))) {
        if (sym == kNumLock && !numLock) numLock = bit;
        if ((sym == kSuperL || sym == kSuperR) && !super) super = bit;
        if ((sym == kAltL || sym == kAltR) && !alt) alt = bit;
      }
    }
  }
  if (numLock) bits.numLock = *numLock;
  if (super) bits.super = *super;
  if (alt) bits.alt = *alt;
  return bits;
}

// The core modifiers of a chord's mask.
std::uint16_t coreModifiers(std::uint32_t carbonModifiers, const ModifierBits& bits) {
  std::uint16_t mods = 0;
  if ((carbonModifiers & kShift) != 0) mods |= XCB_MOD_MASK_SHIFT;
  if ((carbonModifiers & kControl) != 0) mods |= XCB_MOD_MASK_CONTROL;
  if ((carbonModifiers & kOption) != 0) mods |= bits.alt;
  if ((carbonModifiers & kCommand) != 0) mods |= bits.super;
  return mods;
}

// The chord's modifiers with each combination of Caps Lock and Num Lock added.
std::vector<std::uint16_t> lockVariants(std::uint16_t mods, const ModifierBits& bits) {
  std::vector<std::uint16_t> out{mods, static_cast<std::uint16_t>(mods | XCB_MOD_MASK_LOCK)};
  if (bits.numLock != 0 && (mods & bits.numLock) == 0) {
    out.push_back(static_cast<std::uint16_t>(mods | bits.numLock));
    out.push_back(static_cast<std::uint16_t>(mods | bits.numLock | XCB_MOD_MASK_LOCK));
  }
  return out;
}

// The X keycode at the chord's key position, when the server has such a key.
std::optional<xcb_keycode_t> keycodeAt(xcb_connection_t* c, std::uint16_t keyCode) {
  const auto x = keyboard::xKeycode(keyCode);
  if (!x) return std::nullopt;
  const std::uint32_t code = keyboard::rawValue(*x);
  const xcb_setup_t* setup = xcb_get_setup(c);
  if (code < setup->min_keycode || code > setup->max_keycode) return std::nullopt;
  return static_cast<xcb_keycode_t>(code);
}

std::int32_t statusOf(const xcb_generic_error_t& error) {
  if (error.error_code == kBadAccess) return CarbonFailure::alreadyInUse;
  if (error.error_code == kBadValue) return CarbonFailure::invalidChord;
  return -static_cast<std::int32_t>(error.error_code);
}

// Lets go of every variant and waits until the server has done so. The server takes requests
// from its clients in no set order, so without the wait a grab that another connection asks
// for next (the probe's, or the registering connection's after a probe) may come first and be
// refused.
void ungrabAll(xcb_connection_t* c, xcb_window_t root, xcb_keycode_t keycode,
               const std::vector<std::uint16_t>& variants) {
  for (const std::uint16_t mods : variants) xcb_ungrab_key(c, keycode, root, mods);
  (void)makeUniqueCPtr(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// Grabs every variant on the root window and waits for the server's answers: 0 when all were
// taken, else the status of the first refusal, with every variant let go again.
std::int32_t grabAll(xcb_connection_t* c, xcb_window_t root, xcb_keycode_t keycode,
                     const std::vector<std::uint16_t>& variants) {
  std::vector<xcb_void_cookie_t> cookies;
  cookies.reserve(variants.size());
  for (const std::uint16_t mods : variants) {
    cookies.push_back(xcb_grab_key_checked(c, 1, root, mods, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
  }
  std::int32_t status = 0;
  for (const auto cookie : cookies) {
    const auto error = makeUniqueCPtr(xcb_request_check(c, cookie));
    if (error && status == 0) status = statusOf(*error);
  }
  // Only this client's grabs go: another client's grab of the same combination stays.
  if (status != 0) ungrabAll(c, root, keycode, variants);
  return status;
}

}  // namespace

struct LinuxHotkeyRegistrar::State {
  struct Grab {
    std::uint16_t keyCode = 0;
    std::uint32_t carbonModifiers = 0;
    std::uint32_t carbonID = 0;
    xcb_keycode_t keycode = 0;
    std::uint16_t mods = 0;               // the chord's core modifiers
    std::vector<std::uint16_t> variants;  // what is grabbed now; empty when nothing is
  };

  Options options;
  std::unique_ptr<x11::X11Connection> connection;
  std::unique_ptr<x11::X11Connection> probeConnection;
  std::optional<x11::XkbExtension> xkb;
  WakeSignal wake;
  std::thread watcher;

  // Main thread only from here on.
  ModifierBits bits;
  std::map<std::uint64_t, Grab> grabs;
  std::uint64_t nextReference = 1;
  PressHandler handler;
  bool suspended = false;
  bool renewalQueued = false;
  int renewals = 0;
  std::array<bool, 256> down{};
  std::array<xcb_timestamp_t, 256> releasedAt{};

  [[nodiscard]] bool usable() const { return connection && !connection->broken(); }

  // The watcher thread: hands key events and keymap changes to the main thread.
  void watch(const std::weak_ptr<State>& self) {
    xcb_connection_t* c = connection->get();
    // An event read off the socket while the main thread waited for a reply sits in xcb's
    // queue, where poll() cannot see it: take it before sleeping.
    UniqueCPtr<xcb_generic_event_t> queued;
    for (;;) {
      if (!queued) {
        pollfd fds[2] = {{connection->fileDescriptor(), POLLIN, 0}, {wake.fd(), POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
        if ((fds[1].revents & POLLIN) != 0) {
          wake.drain();
          if (stopping.load()) return;
        }
      }
      for (auto event = queued ? std::move(queued) : makeUniqueCPtr(xcb_poll_for_event(c)); event;
           event = makeUniqueCPtr(xcb_poll_for_event(c))) {
        handle(*event, self);
      }
      if (connection->broken()) return;
      queued = makeUniqueCPtr(xcb_poll_for_queued_event(c));
    }
  }

  void handle(const xcb_generic_event_t& event, const std::weak_ptr<State>& self) {
    const std::uint8_t type = event.response_type & 0x7F;
    if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
      const auto& key = reinterpret_cast<const xcb_key_press_event_t&>(event);
      const bool press = type == XCB_KEY_PRESS;
      const xcb_keycode_t keycode = key.detail;
      const std::uint16_t state = key.state;
      const xcb_timestamp_t time = key.time;
      options.deliver([self, press, keycode, state, time] {
        if (auto s = self.lock()) s->key(press, keycode, state, time);
      });
    } else if (type == XCB_MAPPING_NOTIFY || (xkb && type == xkb->firstEvent)) {
      options.deliver([self] {
        if (auto s = self.lock()) s->queueRenewal();
      });
    }
  }

  // Main thread: a key of a grabbed chord went down or up.
  void key(bool press, xcb_keycode_t keycode, std::uint16_t state, xcb_timestamp_t time) {
    if (!press) {
      down[keycode] = false;
      releasedAt[keycode] = time;
      return;
    }
    // A repeat: the key never came up, or (without detectable repeat) came up at this instant.
    const bool repeat = down[keycode] || (releasedAt[keycode] != 0 && releasedAt[keycode] == time);
    down[keycode] = true;
    if (repeat || suspended) return;
    const auto locks = static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | bits.numLock);
    const auto mods = static_cast<std::uint16_t>(state & 0xFF & ~locks);
    for (const auto& [reference, grab] : grabs) {
      if (!grab.variants.empty() && grab.keycode == keycode && grab.mods == mods) {
        if (handler) handler(grab.carbonID);
        return;
      }
    }
  }

  // Main thread: the keymap changed; renew the grabs once the burst of notices is over.
  void queueRenewal() {
    if (renewalQueued) return;
    renewalQueued = true;
    std::weak_ptr<State> self = weakSelf;
    options.deliver([self] {
      if (auto s = self.lock()) s->renew();
    });
  }

  // Grabs outlive keymap changes; only where the keymap moved Num Lock, Super or Alt to other
  // modifiers (or the chord's key to another keycode) must a chord be grabbed anew. Our own
  // poster remaps spare keys while it types, so most notices change nothing of that.
  void renew() {
    renewalQueued = false;
    if (!usable()) return;
    xcb_connection_t* c = connection->get();
    const ModifierBits now = modifierBits(c);
    const bool moved = now.numLock != bits.numLock || now.super != bits.super || now.alt != bits.alt;
    bits = now;
    bool renewed = false;
    for (auto& [reference, grab] : grabs) {
      const xcb_keycode_t keycode = keycodeAt(c, grab.keyCode).value_or(grab.keycode);
      if (!moved && keycode == grab.keycode) continue;
      if (!grab.variants.empty()) ungrabAll(c, connection->root(), grab.keycode, grab.variants);
      grab.variants.clear();
      grab.keycode = keycode;
      grab.mods = coreModifiers(grab.carbonModifiers, bits);
      if (!suspended) (void)take(grab);
      renewed = true;
    }
    if (renewed) {
      down.fill(false);
      ++renewals;
    }
    lookAgain();
  }

  // Main thread, after waiting for replies on the connection: xcb may have read events off the
  // socket meanwhile (a chord's press that came as the keymap changed) and queued them where
  // the watcher's poll() cannot see them; it looks again.
  void lookAgain() { wake.wake(); }

  // Grabs a chord's variants; the status of the attempt.
  std::int32_t take(Grab& grab) {
    const auto variants = lockVariants(grab.mods, bits);
    const std::int32_t status = grabAll(connection->get(), connection->root(), grab.keycode, variants);
    if (status == 0) grab.variants = variants;
    return status;
  }

  std::weak_ptr<State> weakSelf;
  std::atomic<bool> stopping{false};
};

LinuxHotkeyRegistrar::LinuxHotkeyRegistrar(Options options) : state_(std::make_shared<State>()) {
  State& s = *state_;
  s.options = std::move(options);
  s.weakSelf = state_;
  s.connection = x11::X11Connection::open(x11::displayName(s.options.display));
  if (!s.connection || !s.options.deliver) {
    s.connection.reset();
    return;
  }
  xcb_connection_t* c = s.connection->get();
  s.bits = modifierBits(c);
  s.xkb = x11::setUpXkb(c);
  if (s.xkb) {
    // Held keys repeat as presses without releases, which `key` tells from a new press.
    const auto flags = makeUniqueCPtr(xcb_xkb_per_client_flags_reply(
        c,
        xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                 XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0),
        nullptr));
    x11::selectXkbEvents(c, XCB_XKB_ID_USE_CORE_KBD,
                         XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY,
                         XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP, 0);
  }
  xcb_flush(c);
  if (!s.wake.open()) {
    s.connection.reset();
    return;
  }
  std::weak_ptr<State> self = state_;
  s.watcher = std::thread([&s, self] { s.watch(self); });
}

LinuxHotkeyRegistrar::~LinuxHotkeyRegistrar() {
  State& s = *state_;
  if (s.watcher.joinable()) {
    s.stopping = true;
    s.wake.wake();
    s.watcher.join();
  }
  if (s.usable()) {
    for (const auto& [reference, grab] : s.grabs) {
      if (!grab.variants.empty()) ungrabAll(s.connection->get(), s.connection->root(), grab.keycode, grab.variants);
    }
  }
}

Result<HotkeyToken, CarbonFailure> LinuxHotkeyRegistrar::registerHotkey(std::uint16_t keyCode,
                                                                        std::uint32_t carbonModifiers,
                                                                        std::uint32_t carbonID) {
  State& s = *state_;
  if (!s.usable()) return fail(CarbonFailure{CarbonFailure::unavailable});
  const auto keycode = keycodeAt(s.connection->get(), keyCode);
  if (!keycode) return fail(CarbonFailure{CarbonFailure::invalidChord});
  State::Grab grab{keyCode, carbonModifiers, carbonID, *keycode, coreModifiers(carbonModifiers, s.bits), {}};
  const std::int32_t status = s.take(grab);
  s.lookAgain();
  if (status != 0) return fail(CarbonFailure{status});
  if (s.suspended) {
    // Taken to learn that it is free; held from when the suspension ends.
    ungrabAll(s.connection->get(), s.connection->root(), grab.keycode, grab.variants);
    grab.variants.clear();
  }
  const std::uint64_t reference = s.nextReference++;
  s.grabs.emplace(reference, std::move(grab));
  return HotkeyToken{reference};
}

void LinuxHotkeyRegistrar::unregister(const HotkeyToken& token) {
  State& s = *state_;
  const auto found = s.grabs.find(token.reference);
  if (found == s.grabs.end()) return;
  const State::Grab gone = std::move(found->second);
  s.grabs.erase(found);
  // Two registrations of one key combination share the server's grab: it goes with the last.
  const bool shared = std::any_of(s.grabs.begin(), s.grabs.end(), [&gone](const auto& entry) {
    return entry.second.keycode == gone.keycode && entry.second.mods == gone.mods && !entry.second.variants.empty();
  });
  if (s.usable() && !gone.variants.empty() && !shared) {
    ungrabAll(s.connection->get(), s.connection->root(), gone.keycode, gone.variants);
    s.lookAgain();
  }
}

std::int32_t LinuxHotkeyRegistrar::probe(std::uint16_t keyCode, std::uint32_t carbonModifiers) {
  State& s = *state_;
  if (!s.usable()) return CarbonFailure::unavailable;
  // A client of its own, so that this program's own grabs count as held, as another
  // application's do.
  if (!s.probeConnection || s.probeConnection->broken()) {
    s.probeConnection = x11::X11Connection::open(x11::displayName(s.options.display));
    if (!s.probeConnection) return CarbonFailure::unavailable;
  }
  xcb_connection_t* c = s.probeConnection->get();
  const auto keycode = keycodeAt(c, keyCode);
  if (!keycode) return CarbonFailure::invalidChord;
  const auto variants = lockVariants(coreModifiers(carbonModifiers, s.bits), s.bits);
  const std::int32_t status = grabAll(c, s.probeConnection->root(), *keycode, variants);
  if (status == 0) ungrabAll(c, s.probeConnection->root(), *keycode, variants);
  return status;
}

void LinuxHotkeyRegistrar::setPressHandler(PressHandler handler) { state_->handler = std::move(handler); }

void LinuxHotkeyRegistrar::setSuspended(bool suspended) {
  State& s = *state_;
  if (s.suspended == suspended) return;
  s.suspended = suspended;
  if (!s.usable()) return;
  for (auto& [reference, grab] : s.grabs) {
    if (suspended && !grab.variants.empty()) {
      ungrabAll(s.connection->get(), s.connection->root(), grab.keycode, grab.variants);
      grab.variants.clear();
    } else if (!suspended && grab.variants.empty()) {
      // A chord another client took meanwhile stays registered but is not held.
      (void)s.take(grab);
    }
  }
  s.lookAgain();
}

bool LinuxHotkeyRegistrar::connected() const noexcept { return state_->usable(); }

int LinuxHotkeyRegistrar::renewals() const noexcept { return state_->renewals; }

}  // namespace morvelt::linux_desktop
