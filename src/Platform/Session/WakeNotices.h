#pragma once
// The computer waking from sleep: the application polls what may have changed while it slept
// (secure input) and redraws its menu. On Linux the notice is logind's PrepareForSleep(false)
// on the system bus; without a system bus there are no notices.

#include <functional>

#include "Platform/Base/Registration.h"

namespace morvelt {

class WakeNotices {
 public:
  virtual ~WakeNotices() = default;
  // Calls `onWake` on the main thread after each wake until the handle is dropped. Main
  // thread only.
  virtual Registration observe(std::function<void()> onWake) = 0;
};

}  // namespace morvelt
