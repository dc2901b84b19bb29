#pragma once
// Window activation in memory, for tests.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

#include "Platform/Session/WindowActivation.h"

namespace morvelt {

// Records every request; activation succeeds when told to.
class InMemoryWindowActivation final : public WindowActivation {
 public:
  bool activate(std::int32_t pid, std::chrono::milliseconds /*timeout*/) override {
    std::lock_guard lock(mutex_);
    requests_.push_back(pid);
    return succeed_;
  }
  void setSucceeds(bool succeed) {
    std::lock_guard lock(mutex_);
    succeed_ = succeed;
  }
  [[nodiscard]] std::vector<std::int32_t> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  mutable std::mutex mutex_;
  bool succeed_ = true;
  std::vector<std::int32_t> requests_;
};

}  // namespace morvelt
