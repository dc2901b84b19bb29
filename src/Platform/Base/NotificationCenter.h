#pragma once
// System notifications by name (the stand-in for the desktop's distributed notifications):
// observers register a callback for a name and get a handle whose destruction unregisters.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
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

// Notifications posted by hand, delivered on the posting thread.
class InMemoryNotificationCenter final : public NotificationCenter {
 public:
  InMemoryNotificationCenter();
  [[nodiscard]] Subscription observe(std::string name, std::function<void()> callback) override;
  void post(std::string_view name);
  [[nodiscard]] std::size_t observerCount(std::string_view name) const;

 private:
  struct State {
    mutable std::mutex mutex;
    std::uint64_t nextID = 1;
    std::map<std::uint64_t, std::pair<std::string, std::function<void()>>> observers;
  };
  std::shared_ptr<State> state_;
};

}  // namespace morvelt
