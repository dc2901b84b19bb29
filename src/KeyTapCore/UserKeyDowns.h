#pragma once
// The shared count of the user's key presses: the tap thread bumps it, the text applier reads
// it to notice typing during an injection. Lock-free.

#include <atomic>
#include <cstdint>

#include "KeyTapCore/Classify.h"
#include "Platform/Keyboard/KeyEvents.h"

namespace morvelt::keytap {

class UserKeyDowns {
 public:
  UserKeyDowns() = default;
  UserKeyDowns(const UserKeyDowns&) = delete;
  UserKeyDowns& operator=(const UserKeyDowns&) = delete;

  [[nodiscard]] std::uint64_t count() const noexcept { return value_.load(std::memory_order_acquire); }
  // The uptime of the latest counted press (0 before any, or when not given).
  [[nodiscard]] std::uint64_t lastAtNS() const noexcept { return lastAtNS_.load(std::memory_order_acquire); }
  void bump(std::uint64_t atNS = 0) noexcept {
    if (atNS != 0) lastAtNS_.store(atNS, std::memory_order_relaxed);
    value_.fetch_add(1, std::memory_order_release);
  }

  // A key down that is not the program's own counts.
  static constexpr bool counts(std::uint32_t type, const TapAction& action) noexcept {
    return type == EventType::keyDown && action.kind != TapAction::Kind::ignoreOwn;
  }

 private:
  std::atomic<std::uint64_t> value_{0};
  std::atomic<std::uint64_t> lastAtNS_{0};
};

}  // namespace morvelt::keytap
