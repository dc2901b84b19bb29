#pragma once
// System notifications by name (the stand-in for the desktop's distributed notifications):
// observers register a callback for a name and get a handle whose destruction unregisters.

#include <functional>
#include <string>
#include <utility>

namespace morvelt {

class NotificationCenter {
 public:
  // A registration; destroying or cancelling it unregisters. Movable, not copyable.
  class Subscription {
   public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    ~Subscription() { cancel(); }
    Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept {
      if (this != &other) {
        cancel();
        cancel_ = std::exchange(other.cancel_, nullptr);
      }
      return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

    void cancel() {
      if (auto c = std::exchange(cancel_, nullptr)) c();
    }
    [[nodiscard]] bool active() const noexcept { return static_cast<bool>(cancel_); }

   private:
    std::function<void()> cancel_;
  };

  virtual ~NotificationCenter() = default;

  // Calls `callback` on the delivering thread for every notification of that name.
  [[nodiscard]] virtual Subscription observe(std::string name, std::function<void()> callback) = 0;
};

}  // namespace morvelt
