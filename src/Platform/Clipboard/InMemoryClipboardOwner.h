#pragma once
// The clipboard's owner in memory, for tests: whatever process it was told.

#include <cstdint>
#include <mutex>
#include <optional>

#include "Platform/Clipboard/ClipboardOwner.h"

namespace morvelt {

class InMemoryClipboardOwner final : public ClipboardOwner {
 public:
  [[nodiscard]] std::optional<std::int32_t> ownerPID() const override {
    std::lock_guard lock(mutex_);
    return owner_;
  }
  void setOwner(std::optional<std::int32_t> pid) {
    std::lock_guard lock(mutex_);
    owner_ = pid;
  }

 private:
  mutable std::mutex mutex_;
  std::optional<std::int32_t> owner_;
};

}  // namespace morvelt
