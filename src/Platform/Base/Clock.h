#pragma once
// Clocks: the monotonic uptime clock (nanoseconds) used by the tap and injection layers,
// and the wall clock (milliseconds since 1970) used for stored times. `SystemClock` reads the
// system's clocks, `InMemoryClock` moves only when told to.

#include <cstdint>

namespace morvelt {

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic time since boot, in nanoseconds; never goes back.
  [[nodiscard]] virtual std::uint64_t uptimeNanoseconds() const = 0;
  // Wall-clock time in milliseconds since 1970, truncated.
  [[nodiscard]] virtual std::int64_t wallMilliseconds() const = 0;
  // Seconds on the monotonic clock, for capture windows and durations.
  [[nodiscard]] double uptimeSeconds() const { return static_cast<double>(uptimeNanoseconds()) / 1e9; }
};

}  // namespace morvelt
