#pragma once
// Clocks: the monotonic uptime clock (nanoseconds) used by the tap and injection layers,
// and the wall clock (milliseconds since 1970) used for stored times.

#include <atomic>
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

class SystemClock final : public Clock {
 public:
  [[nodiscard]] std::uint64_t uptimeNanoseconds() const override;
  [[nodiscard]] std::int64_t wallMilliseconds() const override;
  static SystemClock& shared();
};

// A clock that moves only when told to; for tests and simulations.
class InMemoryClock final : public Clock {
 public:
  explicit InMemoryClock(std::uint64_t uptimeNs = 1'000'000'000, std::int64_t wallMs = 1'700'000'000'000)
      : uptime_(uptimeNs), wall_(wallMs) {}
  [[nodiscard]] std::uint64_t uptimeNanoseconds() const override { return uptime_.load(); }
  [[nodiscard]] std::int64_t wallMilliseconds() const override { return wall_.load(); }
  void advanceNanoseconds(std::uint64_t ns) {
    uptime_ += ns;
    wall_ += static_cast<std::int64_t>(ns / 1'000'000);
  }
  void advanceMilliseconds(std::uint64_t ms) { advanceNanoseconds(ms * 1'000'000); }
  void setWallMilliseconds(std::int64_t ms) { wall_ = ms; }

 private:
  std::atomic<std::uint64_t> uptime_;
  std::atomic<std::int64_t> wall_;
};

}  // namespace morvelt
