#pragma once
// Appearance settings in memory, for tests, the screen renderer and console modes: fixed until
// set, and `set` tells the observers.

#include <mutex>

#include "Platform/Base/ObserverList.h"
#include "Platform/Session/AppearanceSource.h"

namespace morvelt {

class InMemoryAppearanceSource final : public AppearanceSource {
 public:
  explicit InMemoryAppearanceSource(DesktopAppearance value = {}) : value_(value) {}
  [[nodiscard]] DesktopAppearance read() const override {
    std::lock_guard lock(mutex_);
    return value_;
  }
  Registration observe(std::function<void()> changed) override { return observers_.add(std::move(changed)); }
  // Replaces the settings and notifies, whether or not anything changed (as a desktop may).
  void set(DesktopAppearance value) {
    {
      std::lock_guard lock(mutex_);
      value_ = value;
    }
    observers_.notify();
  }

 private:
  mutable std::mutex mutex_;
  DesktopAppearance value_;
  ObserverList<> observers_;
};

}  // namespace morvelt
