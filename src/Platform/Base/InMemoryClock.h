#pragma once
// A clock in memory, for tests and simulations.

#include <atomic>
#include <cstdint>

#include "Platform/Base/Clock.h"

namespace morvelt {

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
