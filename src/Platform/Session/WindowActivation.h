#pragma once
// Bringing an application back to the front: on X11 a _NET_ACTIVE_WINDOW request to the
// window manager for the application's top-most window, then waiting until the window manager
// reports that window as the active one.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace morvelt {

class WindowActivation {
 public:
  virtual ~WindowActivation() = default;
  // Asks for the application with this process id to become active and waits at most
  // `timeout`; true when it is active by then (also when it already was).
  virtual bool activate(std::int32_t pid, std::chrono::milliseconds timeout) = 0;
};

class LinuxWindowActivation final : public WindowActivation {
 public:
  // Nothing when the display cannot be opened. An empty display name means $DISPLAY.
  static std::unique_ptr<LinuxWindowActivation> open(const std::string& display = {});
  ~LinuxWindowActivation() override;
  LinuxWindowActivation(const LinuxWindowActivation&) = delete;
  LinuxWindowActivation& operator=(const LinuxWindowActivation&) = delete;

  bool activate(std::int32_t pid, std::chrono::milliseconds timeout) override;
  // The process id of the active window's application, when the window manager names one.
  [[nodiscard]] std::optional<std::int32_t> activePID();

  struct Impl;

 private:
  explicit LinuxWindowActivation(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Records every request; activation succeeds when told to.
class InMemoryWindowActivation final : public WindowActivation {
 public:
  bool activate(std::int32_t pid, std::chrono::milliseconds /*timeout*/) override {
    std::lock_guard lock(mutex_);
    requests_.push_back(pid);
    return succeed_;
  }
  void setSucceeds(bool succeed) {
    std::lock_guard lock(mutex_);
    succeed_ = succeed;
  }
  [[nodiscard]] std::vector<std::int32_t> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  mutable std::mutex mutex_;
  bool succeed_ = true;
  std::vector<std::int32_t> requests_;
};

}  // namespace morvelt
