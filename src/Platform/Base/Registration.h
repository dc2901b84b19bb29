#pragma once
// A handle whose destructor undoes what created it (a timer, an observer, a tap).

#include <functional>
#include <utility>

namespace morvelt {

class [[nodiscard]] Registration {
 public:
  Registration() = default;
  explicit Registration(std::function<void()> undo) : undo_(std::move(undo)) {}
  Registration(Registration&& other) noexcept : undo_(std::exchange(other.undo_, nullptr)) {}
  Registration& operator=(Registration&& other) noexcept {
    if (this != &other) {
      reset();
      undo_ = std::exchange(other.undo_, nullptr);
    }
    return *this;
  }
  Registration(const Registration&) = delete;
  Registration& operator=(const Registration&) = delete;
  ~Registration() { reset(); }

  // Undoes now; later resets do nothing.
  void reset() {
    if (auto undo = std::exchange(undo_, nullptr)) undo();
  }
  [[nodiscard]] bool active() const noexcept { return static_cast<bool>(undo_); }

 private:
  std::function<void()> undo_;
};

}  // namespace morvelt
