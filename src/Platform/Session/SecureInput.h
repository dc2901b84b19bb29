#pragma once
// Secure keyboard entry: whether some application has switched the keyboard into password
// mode (so nothing may listen or type), and which application holds it. On X11 this is an
// active keyboard grab by another client.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace morvelt {

struct SecureInputHolder {
  std::int32_t pid = 0;
  std::string name;  // the application's display name; empty when unknown
  friend bool operator==(const SecureInputHolder&, const SecureInputHolder&) = default;
};

class SecureInput {
 public:
  virtual ~SecureInput() = default;
  // Whether secure keyboard entry is on now; any thread, never blocks for long.
  [[nodiscard]] virtual bool isEnabled() const = 0;
  // The holder, when it can be found; any thread.
  [[nodiscard]] virtual std::optional<SecureInputHolder> holder() const = 0;
};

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
