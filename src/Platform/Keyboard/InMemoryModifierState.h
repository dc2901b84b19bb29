#pragma once
// Modifier keys in memory, for tests and console modes: the flags a test sets, or a script
// that answers each reading (for example "held for the first 30 readings"), and the keys a
// test holds down.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <utility>

#include "Platform/Keyboard/ModifierState.h"

namespace morvelt {

class InMemoryModifierState final : public ModifierState {
 public:
  // Answers `reading` (counted from 0) with the flags it gives.
  using Script = std::function<std::uint64_t(std::size_t reading)>;

  void set(std::uint64_t flags) {
    std::lock_guard lock(mutex_);
    flags_ = flags;
    script_ = nullptr;
  }
  void play(Script script) {
    std::lock_guard lock(mutex_);
    script_ = std::move(script);
  }
  [[nodiscard]] std::uint64_t currentFlags() const override {
    std::lock_guard lock(mutex_);
    const std::size_t n = readings_++;
    return script_ ? script_(n) : flags_;
  }
  // Holds the key at this position down, or lets it go.
  void hold(std::uint16_t keyCode, bool down) {
    std::lock_guard lock(mutex_);
    if (down) {
      keys_.insert(keyCode);
    } else {
      keys_.erase(keyCode);
    }
  }
  [[nodiscard]] bool keyHeld(std::uint16_t keyCode) const override {
    std::lock_guard lock(mutex_);
    return keys_.contains(keyCode);
  }
  [[nodiscard]] std::size_t readings() const {
    std::lock_guard lock(mutex_);
    return readings_;
  }

 private:
  mutable std::mutex mutex_;
  std::uint64_t flags_ = 0;
  Script script_;
  mutable std::size_t readings_ = 0;
  std::set<std::uint16_t> keys_;
};

}  // namespace morvelt
