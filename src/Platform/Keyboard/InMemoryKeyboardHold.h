#pragma once
// A keyboard hold in memory, for tests: it counts the holds, can refuse them, and runs a hook
// when the last one ends (where a test lets its held keys go).

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "Platform/Keyboard/KeyboardHold.h"

namespace morvelt {

class InMemoryKeyboardHold final : public KeyboardHold {
 public:
  Registration hold(std::uint64_t limitNS) override {
    std::lock_guard lock(state_->mutex);
    ++state_->requested;
    state_->lastLimitNS = limitNS;
    if (state_->refusing) return Registration();
    ++state_->open;
    return Registration([state = state_] {
      std::function<void()> released;
      {
        std::lock_guard inner(state->mutex);
        if (--state->open == 0) released = state->onReleased;
      }
      if (released) released();
    });
  }
  [[nodiscard]] bool holding() const override {
    std::lock_guard lock(state_->mutex);
    return state_->open > 0;
  }

  void refuse(bool refusing) {
    std::lock_guard lock(state_->mutex);
    state_->refusing = refusing;
  }
  // Runs, outside the lock, whenever the last open hold ends.
  void onReleased(std::function<void()> hook) {
    std::lock_guard lock(state_->mutex);
    state_->onReleased = std::move(hook);
  }
  [[nodiscard]] int requested() const {
    std::lock_guard lock(state_->mutex);
    return state_->requested;
  }
  [[nodiscard]] std::uint64_t lastLimitNS() const {
    std::lock_guard lock(state_->mutex);
    return state_->lastLimitNS;
  }

 private:
  struct State {
    std::mutex mutex;
    int open = 0;
    int requested = 0;
    bool refusing = false;
    std::uint64_t lastLimitNS = 0;
    std::function<void()> onReleased;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace morvelt
