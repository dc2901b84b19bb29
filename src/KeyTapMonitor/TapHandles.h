#pragma once
// What an installed tap consists of: the tap itself and its timers (the watchdog and the
// start-up probe's deadline), all behind one lock.

#include <memory>
#include <mutex>
#include <vector>

#include "Platform/Base/Registration.h"
#include "Platform/Keyboard/KeyEventSource.h"

namespace morvelt::keymonitor {

class TapHandles {
 public:
  // Keeps the tap; false when one is installed already.
  bool install(std::unique_ptr<KeyEventTap> tap);
  // Keeps a timer of the installed tap; false (and the timer cancelled) without a tap.
  bool attach(Registration timer);
  // Runs `use` with the installed tap under the lock; false without one.
  template <class Use>
  bool withTap(Use use) {
    std::lock_guard lock(mutex_);
    if (!tap_) return false;
    use(*tap_);
    return true;
  }
  [[nodiscard]] bool isInstalled() const;
  // Cancels the timers, then removes the tap (outside the lock, so a tap thread that is
  // handling an event can finish). Whether a tap was installed; a second call does nothing.
  bool teardown();

 private:
  mutable std::mutex mutex_;
  std::unique_ptr<KeyEventTap> tap_;
  std::vector<Registration> timers_;
};

}  // namespace morvelt::keymonitor
