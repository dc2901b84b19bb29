#pragma once
// The front application in memory, for tests and console modes: whatever was last activated.

#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "Platform/Session/FrontApplication.h"

namespace morvelt {

class InMemoryFrontApplication final : public FrontApplication {
 public:
  // Brings an application to the front (or none) and tells the observers.
  void activate(std::optional<RunningApplication> app) {
    std::vector<Observer> observers;
    {
      std::lock_guard lock(mutex_);
      front_ = app;
      for (auto& [id, o] : observers_) observers.push_back(o);
    }
    for (auto& o : observers) o(app);
  }
  [[nodiscard]] std::optional<RunningApplication> frontmost() const override {
    std::lock_guard lock(mutex_);
    return front_;
  }
  [[nodiscard]] std::int32_t frontmostPID() const {
    auto app = frontmost();
    return app ? app->pid : -1;
  }
  Registration observeActivations(Observer observer) override {
    std::lock_guard lock(mutex_);
    const int id = nextID_++;
    observers_.emplace_back(id, std::move(observer));
    return Registration([this, id] {
      std::lock_guard undoLock(mutex_);
      std::erase_if(observers_, [id](const auto& entry) { return entry.first == id; });
    });
  }

 private:
  mutable std::mutex mutex_;
  std::optional<RunningApplication> front_;
  std::vector<std::pair<int, Observer>> observers_;
  int nextID_ = 0;
};

}  // namespace morvelt
