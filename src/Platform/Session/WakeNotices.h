#pragma once
// The computer waking from sleep, as the application hears of it. On Linux logind says so
// (PrepareForSleep(false) on the system bus); without a system bus nothing is ever heard.
// `InMemoryWakeNotices` serves tests and console modes.

#include <functional>

#include "Platform/Base/Registration.h"

namespace morvelt {

class WakeNotices {
 public:
  virtual ~WakeNotices() = default;
  // Calls `observer` after every wake, on any thread, until the handle is dropped.
  [[nodiscard]] virtual Registration observeWake(std::function<void()> observer) = 0;
};

}  // namespace morvelt
