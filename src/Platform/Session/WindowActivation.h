#pragma once
// Bringing an application back to the front (`LinuxWindowActivation` on X11,
// `InMemoryWindowActivation` in tests).

#include <chrono>
#include <cstdint>

namespace morvelt {

class WindowActivation {
 public:
  virtual ~WindowActivation() = default;
  // Asks for the application with this process id to become active and waits at most
  // `timeout`; true when it is active by then (also when it already was).
  virtual bool activate(std::int32_t pid, std::chrono::milliseconds timeout) = 0;
};

}  // namespace morvelt
