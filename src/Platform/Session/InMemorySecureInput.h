#pragma once
// Secure input in memory, for tests and console modes: on or off as set.

#include <mutex>
#include <optional>

#include "Platform/Session/SecureInput.h"

namespace morvelt {

class InMemorySecureInput final : public SecureInput {
 public:
  void set(bool enabled, std::optional<SecureInputHolder> holder = std::nullopt) {
    std::lock_guard lock(mutex_);
    enabled_ = enabled;
    holder_ = std::move(holder);
  }
  [[nodiscard]] bool isEnabled() const override {
    std::lock_guard lock(mutex_);
    return enabled_;
  }
  [[nodiscard]] std::optional<SecureInputHolder> holder() const override {
    std::lock_guard lock(mutex_);
    return holder_;
  }

 private:
  mutable std::mutex mutex_;
  bool enabled_ = false;
  std::optional<SecureInputHolder> holder_;
};

}  // namespace morvelt
