#pragma once
// A hold on the keys in memory, for tests: it is in place at once (or never, when made so)
// with the key presses a test says got through before it, and runs a hook when released
// (where a test lets its held keys go).

#include <algorithm>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include "Platform/Keyboard/KeyboardHold.h"

namespace morvelt {

class InMemoryKeyboardHold final : public KeyboardHold {
 public:
  // `slipped`: what settle answers; nothing for a hold that never takes.
  explicit InMemoryKeyboardHold(std::uint64_t limitNS, std::optional<std::int64_t> slipped = 0,
                                std::function<void()> onReleased = {})
      : limitNS_(limitNS), slipped_(slipped), onReleased_(std::move(onReleased)) {}
  ~InMemoryKeyboardHold() override { release(); }

  std::optional<std::int64_t> settle(std::uint64_t) override {
    std::lock_guard lock(mutex_);
    if (released_) return std::nullopt;
    return slipped_;
  }
  void release() override {
    std::function<void()> hook;
    {
      std::lock_guard lock(mutex_);
      if (released_) return;
      released_ = true;
      hook = std::move(onReleased_);
    }
    if (hook) hook();
  }
  [[nodiscard]] bool holding() const override {
    std::lock_guard lock(mutex_);
    return !released_ && slipped_.has_value();
  }
  bool keep(std::uint64_t forNS) override {
    std::lock_guard lock(mutex_);
    if (released_ || !slipped_) return false;
    kept_ = std::max(kept_, forNS);
    return true;
  }
  void typedTo(std::int64_t caret) override {
    std::lock_guard lock(mutex_);
    if (!released_) typedTo_ = caret;
  }
  // What the program's typing was last said to have moved the caret to, before the release.
  [[nodiscard]] std::optional<std::int64_t> typedTo() const {
    std::lock_guard lock(mutex_);
    return typedTo_;
  }
  [[nodiscard]] std::uint64_t limitNS() const noexcept { return limitNS_; }
  // The longest `keep` asked for.
  [[nodiscard]] std::uint64_t kept() const {
    std::lock_guard lock(mutex_);
    return kept_;
  }
  [[nodiscard]] std::uint64_t keptBeforeNS() const override {
    std::lock_guard lock(mutex_);
    return keptBefore_;
  }
  // The key the hold began at was given back by the hold before, which kept it `ns`.
  void keptBefore(std::uint64_t ns) {
    std::lock_guard lock(mutex_);
    keptBefore_ = ns;
  }
  // A key of the user's gets through now (a keyboard that cannot be held typed it).
  void slip() {
    std::lock_guard lock(mutex_);
    if (slipped_) ++*slipped_;
  }

 private:
  const std::uint64_t limitNS_;
  mutable std::mutex mutex_;
  std::optional<std::int64_t> slipped_;
  std::function<void()> onReleased_;
  bool released_ = false;
  std::uint64_t kept_ = 0;
  std::uint64_t keptBefore_ = 0;
  std::optional<std::int64_t> typedTo_;
};

}  // namespace morvelt
