/*
 * Folds each clock's seconds and nanoseconds into one integer. Measure intervals with the uptime,
 * since the wall clock can be set back.
 */
#include "Platform/Base/SystemClock.h"

#include <time.h>

namespace morvelt {

std::uint64_t SystemClock::uptimeNanoseconds() const {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000'000ULL + static_cast<std::uint64_t>(ts.tv_nsec);
}

std::int64_t SystemClock::wallMilliseconds() const {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  // Truncates: 12 s and 345,678,901 ns give 12,345.
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

SystemClock& SystemClock::shared() {
  static SystemClock clock;
  return clock;
}

}  // namespace morvelt
