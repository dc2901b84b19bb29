#pragma once
// A hold on the user's keys asked for by another thread than the key tap's and begun by the tap
// a moment later (KeyEventTap::holdKeysOnceUp: once none of the user's keys is down). Until then
// `settle` waits for it to begin as well as to be in place; released before it began, it never
// begins; a tap that could not begin it in time gives it nothing, and it never settles.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "Platform/Keyboard/KeyboardHold.h"

namespace morvelt {

class DeferredKeyboardHold final : public KeyboardHold {
 public:
  ~DeferredKeyboardHold() override { release(); }

  // The tap's thread: `begin` makes the hold (nothing when it cannot be held) unless the hold was
  // released meanwhile. Only the first call counts.
  template <class Begin>
  void beginWith(Begin begin) {
    std::lock_guard lock(mutex_);
    if (decided_) return;
    decided_ = true;
    if (!released_) inner_ = begin();
    decidedSignal_.notify_all();
  }
  std::optional<std::int64_t> settle(std::uint64_t timeoutNS) override {
    const auto start = std::chrono::steady_clock::now();
    std::shared_ptr<KeyboardHold> inner;
    {
      std::unique_lock lock(mutex_);
      decidedSignal_.wait_for(lock, std::chrono::nanoseconds(timeoutNS), [this] { return decided_ || released_; });
      if (released_ || !inner_) return std::nullopt;
      inner = inner_;
    }
    const auto waited = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
    const auto left =
        static_cast<std::uint64_t>(std::max<std::int64_t>(0, static_cast<std::int64_t>(timeoutNS) - waited.count()));
    return inner->settle(left);
  }
  void release() override {
    std::shared_ptr<KeyboardHold> inner;
    {
      std::lock_guard lock(mutex_);
      released_ = true;
      inner = std::move(inner_);
      decidedSignal_.notify_all();
    }
    if (inner) inner->release();
  }
  void typedTo(std::int64_t caret) override {
    if (const auto inner = current()) inner->typedTo(caret);
  }
  [[nodiscard]] bool holding() const override {
    const auto inner = current();
    return inner && inner->holding();
  }
  bool keep(std::uint64_t forNS) override {
    const auto inner = current();
    return inner && inner->keep(forNS);
  }

 private:
  [[nodiscard]] std::shared_ptr<KeyboardHold> current() const {
    std::lock_guard lock(mutex_);
    return released_ ? nullptr : inner_;
  }

  mutable std::mutex mutex_;
  std::condition_variable decidedSignal_;
  std::shared_ptr<KeyboardHold> inner_;
  bool decided_ = false;
  bool released_ = false;
};

}  // namespace morvelt
