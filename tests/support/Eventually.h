#pragma once
// Waiting in tests for something another process or thread brings about.

#include <chrono>
#include <thread>

namespace morvelt::testing {

// Looks at `condition` every `interval` until it holds (true) or `timeout` has passed (false).
template <class Condition>
bool eventually(Condition&& condition, std::chrono::milliseconds timeout = std::chrono::seconds(10),
                std::chrono::milliseconds interval = std::chrono::milliseconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(interval);
  }
  return true;
}

}  // namespace morvelt::testing
