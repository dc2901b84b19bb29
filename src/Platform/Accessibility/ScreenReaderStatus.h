#pragma once
// Whether a screen reader runs in the session (on Linux the accessibility bus's
// "ScreenReaderEnabled" flag, which screen readers such as Orca raise while they run).

#include <functional>

#include "Platform/Base/Registration.h"

namespace morvelt {

class ScreenReaderStatus {
 public:
  virtual ~ScreenReaderStatus() = default;
  // The last known answer; cheap, any thread.
  [[nodiscard]] virtual bool isRunning() const = 0;
  // Calls `changed` (on a thread of the status's own) whenever the answer changes.
  virtual Registration observe(std::function<void()> changed) = 0;
};

}  // namespace morvelt
