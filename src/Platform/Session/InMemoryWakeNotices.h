#pragma once
// Wake notices in memory, for tests and console modes: `wake()` tells every observer.

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "Platform/Session/WakeNotices.h"

namespace morvelt {

class InMemoryWakeNotices final : public WakeNotices {
 public:
  Registration observeWake(std::function<void()> observer) override {
    std::lock_guard lock(mutex_);
    const int id = nextID_++;
    observers_.emplace_back(id, std::move(observer));
    return Registration([this, id] {
      std::lock_guard undoLock(mutex_);
      std::erase_if(observers_, [id](const auto& entry) { return entry.first == id; });
    });
  }

  // The computer woke: every observer is called on this thread.
  void wake() {
    std::vector<std::function<void()>> observers;
    {
      std::lock_guard lock(mutex_);
      for (auto& [id, o] : observers_) observers.push_back(o);
    }
    for (auto& o : observers) o();
  }

  [[nodiscard]] std::size_t observerCount() const {
    std::lock_guard lock(mutex_);
    return observers_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<int, std::function<void()>>> observers_;
  int nextID_ = 0;
};

}  // namespace morvelt
