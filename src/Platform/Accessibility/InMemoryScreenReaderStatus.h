#pragma once
// A screen-reader flag in memory, for tests and console modes.

#include <atomic>

#include "Platform/Accessibility/ScreenReaderStatus.h"
#include "Platform/Base/ObserverList.h"

namespace morvelt {

class InMemoryScreenReaderStatus final : public ScreenReaderStatus {
 public:
  explicit InMemoryScreenReaderStatus(bool running = false) : running_(running) {}
  [[nodiscard]] bool isRunning() const override { return running_.load(); }
  Registration observe(std::function<void()> changed) override { return observers_.add(std::move(changed)); }
  // Sets the flag and tells the observers when it changed.
  void set(bool running) {
    if (running_.exchange(running) != running) observers_.notify();
  }

 private:
  std::atomic<bool> running_;
  ObserverList<> observers_;
};

}  // namespace morvelt
