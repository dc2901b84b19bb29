#pragma once
// Notifications in memory, for tests and console modes, and for the desktop watchers to deliver
// what they see.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "Platform/Base/NotificationCenter.h"

namespace morvelt {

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
