#include "KeyTapMonitor/TapHandles.h"

namespace morvelt::keymonitor {

bool TapHandles::install(std::unique_ptr<KeyEventTap> tap) {
  std::lock_guard lock(mutex_);
  if (tap_) return false;
  tap_ = std::move(tap);
  return true;
}

bool TapHandles::attach(Registration timer) {
  std::unique_lock lock(mutex_);
  if (!tap_) {
    lock.unlock();
    timer.reset();
    return false;
  }
  timers_.push_back(std::move(timer));
  return true;
}

bool TapHandles::isInstalled() const {
  std::lock_guard lock(mutex_);
  return tap_ != nullptr;
}

bool TapHandles::teardown() {
  std::unique_ptr<KeyEventTap> tap;
  std::vector<Registration> timers;
  {
    std::lock_guard lock(mutex_);
    if (!tap_) return false;
    tap = std::move(tap_);
    timers = std::move(timers_);
    timers_.clear();
  }
  tap->setEnabled(false);
  timers.clear();
  tap.reset();
  return true;
}

}  // namespace morvelt::keymonitor
