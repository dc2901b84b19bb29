#pragma once
// The system's clocks: CLOCK_MONOTONIC for uptime, the real-time clock for the wall.

#include <cstdint>

#include "Platform/Base/Clock.h"

namespace morvelt {

class SystemClock final : public Clock {
 public:
  [[nodiscard]] std::uint64_t uptimeNanoseconds() const override;
  [[nodiscard]] std::int64_t wallMilliseconds() const override;
  static SystemClock& shared();
};

}  // namespace morvelt
