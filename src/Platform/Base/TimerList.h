#pragma once
// Work scheduled on a clock for the thread that runs it when due (a key tap's timers): one-shot
// or repeating, each with an id to cancel it by. Safe from any thread; the work runs outside
// the lock, so it may schedule or cancel timers itself.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "Platform/Base/Clock.h"

namespace morvelt {

class TimerList {
 public:
  // Schedules `work` at uptime `due`, then every `repeat` nanoseconds unless that is 0; its id.
  int add(std::uint64_t due, std::uint64_t repeat, std::function<void()> work);
  // Cancels a timer; an unknown id is ignored.
  void remove(int id);
  void clear();
  [[nodiscard]] std::size_t size() const;
  // The earliest due time, or nothing without timers.
  [[nodiscard]] std::optional<std::uint64_t> nextDue() const;
  // Runs every timer due on the clock, earliest first. A repeating timer that fell behind (its
  // thread was held up) fires once, not once per missed interval, and keeps its pace: the next
  // firing is the first one after now.
  void runDue(const Clock& clock);

 private:
  struct Timer {
    int id;
    std::uint64_t due;
    std::uint64_t repeat;
    std::function<void()> work;
  };
  mutable std::mutex mutex_;
  std::vector<Timer> timers_;
  int next_ = 0;
};

}  // namespace morvelt
