#pragma once
// In-memory listening, for tests and console modes: one tap at a time; the test delivers
// scripted events with deliver(), which runs the tap's callback on the calling thread
// (standing in for the tap thread) when the tap is enabled. The system's switching off of a
// tap is simulated with disableBySystem(). Timers run when runDueTimers() finds them due on the
// clock. Holds on the keys are made only when a test asks for them (`holdSlipped`).

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/Base/Clock.h"
#include "Platform/Base/TimerList.h"
#include "Platform/Keyboard/InMemoryKeyboardHold.h"
#include "Platform/Keyboard/KeyEventSource.h"

namespace morvelt {

class InMemoryKeyEventSource final : public KeyEventSource {
 public:
  explicit InMemoryKeyEventSource(const Clock& clock) : clock_(clock) {}
  ~InMemoryKeyEventSource() override;

  // Scripting.
  bool refuseCreate = false;  // the system refuses to create a tap
  bool refuseEnable = false;  // enabling leaves the tap disabled
  // The mask the system reports for the tap: the requested one unless overridden; an
  // override of nothing means no mask is reported.
  std::optional<std::optional<std::uint64_t>> reportedMaskOverride;
  // Holds on the keys: none while unset; else each one settles with this many presses that got
  // through before it (nothing: it never takes), and runs `onHoldReleased` when released.
  std::optional<std::optional<std::int64_t>> holdSlipped;
  std::function<void()> onHoldReleased;

  std::unique_ptr<KeyEventTap> createListenOnlyTap(std::uint64_t eventMask, const std::string& threadName,
                                                   Callback onEvent) override;

  // Delivers one event to the tap when a tap exists and is enabled; whether it was delivered.
  bool deliver(const TapEvent& event);
  // Switches the tap off as the system does (time-out or user input) and sends the tap its
  // notification, which is delivered even though the tap is now off.
  void disableBySystem(bool byTimeout);
  // Switches the tap off silently (found later by the watchdog).
  void disableSilently();
  // Runs every timer that is due on the clock (repeating ones are rescheduled), in due order.
  void runDueTimers();

  [[nodiscard]] bool hasTap() const;
  [[nodiscard]] bool tapEnabled() const;
  [[nodiscard]] int enableCalls() const;
  [[nodiscard]] std::uint64_t requestedMask() const;
  [[nodiscard]] std::string threadName() const;
  [[nodiscard]] std::size_t pendingTimers() const;
  // How many holds the tap was asked for (at a word's end or once the keys are up), and the last one made while it
  // lives.
  [[nodiscard]] int holdsRequested() const;
  [[nodiscard]] std::shared_ptr<InMemoryKeyboardHold> lastHold() const;

 private:
  class Tap;
  friend class Tap;

  const Clock& clock_;
  mutable std::recursive_mutex mutex_;
  Tap* tap_ = nullptr;
  Callback callback_;
  bool enabled_ = false;
  int enableCalls_ = 0;
  std::uint64_t mask_ = 0;
  std::string threadName_;
  TimerList timers_;
  int holdsRequested_ = 0;
  std::weak_ptr<InMemoryKeyboardHold> lastHold_;
};

}  // namespace morvelt
