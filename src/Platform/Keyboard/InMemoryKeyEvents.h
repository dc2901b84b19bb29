#pragma once
// In-memory listening and posting, for tests and console modes.
//
// InMemoryKeyEventSource: one tap at a time; the test delivers scripted events with
// deliver(), which runs the tap's callback on the calling thread (standing in for the tap
// thread) when the tap is enabled. The system's switching off of a tap is simulated with
// disableBySystem(). Timers run when runDueTimers() finds them due on the clock.
//
// InMemoryKeyEventPoster: records every posted event; when connected to a source it also
// delivers each one back through the tap as coming from this process, as the desktop does.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Platform/Base/Clock.h"
#include "Platform/Keyboard/KeyEventPoster.h"
#include "Platform/Keyboard/KeyEventSource.h"
#include "Platform/Base/TimerList.h"

namespace morvelt {

class InMemoryKeyEventSource final : public KeyEventSource {
 public:
  explicit InMemoryKeyEventSource(const Clock& clock) : clock_(clock) {}
  ~InMemoryKeyEventSource() override;

  // Scripting.
  bool refuseCreate = false;         // the system refuses to create a tap
  bool refuseEnable = false;         // enabling leaves the tap disabled
  // The mask the system reports for the tap: the requested one unless overridden; an
  // override of nothing means no mask is reported.
  std::optional<std::optional<std::uint64_t>> reportedMaskOverride;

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
};

class InMemoryKeyEventPoster final : public KeyEventPoster {
 public:
  struct Posted {
    SyntheticKeyEvent event;  // userData filled in from the source when the event had none
    EventTapLocation location;
    int source;  // which source posted it, from 0
  };

  explicit InMemoryKeyEventPoster(const Clock& clock, std::int64_t ownPID = 4242) : clock_(clock), ownPID_(ownPID) {}

  // Scripting.
  bool refuseSources = false;
  std::uint64_t modifierFlags = 0;
  // Answers whether posting the n-th event (from 0, over all sources) fails.
  std::function<bool(std::size_t)> failing;
  // Called with every successfully posted event, after it is recorded.
  std::function<void(const SyntheticKeyEvent&)> afterPost;
  // Delivers posted events back through this source's tap.
  InMemoryKeyEventSource* loopback = nullptr;

  std::unique_ptr<SyntheticEventSource> createSource(std::optional<std::int64_t> defaultUserData) override;
  [[nodiscard]] std::uint64_t currentModifierFlags() const override { return modifierFlags; }

  [[nodiscard]] std::vector<Posted> posted() const;
  [[nodiscard]] std::int64_t ownPID() const noexcept { return ownPID_; }

 private:
  class Source;
  bool record(const SyntheticKeyEvent& event, EventTapLocation location, int source);

  const Clock& clock_;
  std::int64_t ownPID_;
  mutable std::mutex mutex_;
  std::vector<Posted> posted_;
  std::size_t attempts_ = 0;
  int sources_ = 0;
};

}  // namespace morvelt
