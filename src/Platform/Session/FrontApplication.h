#pragma once
// The application in front (the workspace's front application): its process id and
// application id, and a notification when another application is activated. On Linux the
// application id is the desktop id or WM_CLASS of the active window (EWMH _NET_ACTIVE_WINDOW).

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Base/Registration.h"

namespace morvelt {

struct RunningApplication {
  std::optional<std::string> bundleID;  // Mac bundle identifier or Linux application id
  std::int32_t pid = -1;
  std::string name;
  friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};

class FrontApplication {
 public:
  using Observer = std::function<void(const std::optional<RunningApplication>&)>;
  virtual ~FrontApplication() = default;
  // The application in front now, nothing when none is known.
  [[nodiscard]] virtual std::optional<RunningApplication> frontmost() const = 0;
  // Calls `observer` (on the main thread) with each newly activated application.
  virtual Registration observeActivations(Observer observer) = 0;
};

class InMemoryFrontApplication final : public FrontApplication {
 public:
  // Brings an application to the front (or none) and tells the observers.
  void activate(std::optional<RunningApplication> app) {
    std::vector<Observer> observers;
    {
      std::lock_guard lock(mutex_);
      front_ = app;
      for (auto& [id, o] : observers_) observers.push_back(o);
    }
    for (auto& o : observers) o(app);
  }
  [[nodiscard]] std::optional<RunningApplication> frontmost() const override {
    std::lock_guard lock(mutex_);
    return front_;
  }
  [[nodiscard]] std::int32_t frontmostPID() const {
    auto app = frontmost();
    return app ? app->pid : -1;
  }
  Registration observeActivations(Observer observer) override {
    std::lock_guard lock(mutex_);
    const int id = nextID_++;
    observers_.emplace_back(id, std::move(observer));
    return Registration([this, id] {
      std::lock_guard undoLock(mutex_);
      std::erase_if(observers_, [id](const auto& entry) { return entry.first == id; });
    });
  }

 private:
  mutable std::mutex mutex_;
  std::optional<RunningApplication> front_;
  std::vector<std::pair<int, Observer>> observers_;
  int nextID_ = 0;
};

}  // namespace morvelt
