#pragma once
// Listening to the keyboard: a listen-only event tap that reports every key, modifier and
// mouse-down event of the desktop on its own thread, without changing any of them.
// The Linux implementation reads XInput2 raw events; X events carry no user data, so it
// recognises the program's own XTest posts by matching them against what the poster recorded
// (OwnEventRecord) and fills in the source process and user data from that record.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Base/Registration.h"
#include "Platform/Keyboard/KeyEvents.h"
#include "Platform/Keyboard/KeyboardHold.h"

namespace morvelt {

// An installed tap. Destroying it removes the tap, cancels its timers and ends its thread;
// when called from the tap's own thread it tears down at once, from any other thread it
// waits for the tap thread at most 2 seconds.
class KeyEventTap {
 public:
  virtual ~KeyEventTap() = default;
  virtual void setEnabled(bool enabled) = 0;
  [[nodiscard]] virtual bool isEnabled() const = 0;
  // The event mask the system reports for this tap; nothing when it reports none.
  [[nodiscard]] virtual std::optional<std::uint64_t> reportedMask() const = 0;
  // Runs `work` on the tap's thread `firstAfterNS` from now, then every `repeatNS`
  // (0: once). The registration cancels it.
  virtual Registration schedule(std::uint64_t firstAfterNS, std::uint64_t repeatNS, std::function<void()> work) = 0;
  // Whether the calling thread is the tap's thread.
  [[nodiscard]] virtual bool isTapThread() const = 0;
  // On the tap's thread, while it handles an event: holds the user's keys from that event on,
  // for at most `limitNS`, without waiting for the system, for a word whose first key came at
  // `sinceNS` (uptime). Nothing where there is no means to hold keys at all; a hold that never
  // settles where there is one but it cannot keep them back now (a hold is on already, or a
  // keyboard that cannot be held typed since `sinceNS`).
  virtual std::shared_ptr<KeyboardHold> holdKeys(std::uint64_t /*limitNS*/, std::uint64_t /*sinceNS*/) {
    return nullptr;
  }
  // From any thread but the tap's, before the program types into the application in front on
  // its own account (a hot key's action): holds the user's keys, for at most `limitNS`, from the
  // moment none of their keys is down (at once when none is), if that comes within `withinNS`.
  // The hold's `settle` waits for it to begin too; released before it began, it never begins;
  // one that did not begin in time never settles. Nothing where there is no means to hold keys.
  // A hold asked for this way before ends one that has not begun yet.
  virtual std::shared_ptr<KeyboardHold> holdKeysOnceUp(std::uint64_t /*limitNS*/, std::uint64_t /*withinNS*/) {
    return nullptr;
  }
};

class KeyEventSource {
 public:
  using Callback = std::function<void(const TapEvent&)>;
  virtual ~KeyEventSource() = default;
  // Creates a listen-only tap for the event types in `eventMask` (bits as EventType::maskBit)
  // and starts its thread, named `threadName`. `onEvent` runs on that thread for every event,
  // including the two disabled notifications, and must not block. The tap starts disabled.
  // Nothing when the system refuses to create a tap.
  virtual std::unique_ptr<KeyEventTap> createListenOnlyTap(std::uint64_t eventMask, const std::string& threadName,
                                                           Callback onEvent) = 0;
};

}  // namespace morvelt
