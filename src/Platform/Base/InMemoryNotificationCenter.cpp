/*
 * Observers live in a state block under a mutex, and posting copies the matching callbacks before
 * calling them. Each subscription holds that block weakly, so cancelling after the center is gone
 * does nothing.
 */
#include "Platform/Base/InMemoryNotificationCenter.h"

#include <vector>

namespace morvelt {

InMemoryNotificationCenter::InMemoryNotificationCenter() : state_(std::make_shared<State>()) {}

NotificationCenter::Subscription InMemoryNotificationCenter::observe(std::string name, std::function<void()> callback) {
  std::uint64_t id = 0;
  {
    std::lock_guard lock(state_->mutex);
    id = state_->nextID++;
    state_->observers.emplace(id, std::make_pair(std::move(name), std::move(callback)));
  }
  return Subscription([weak = std::weak_ptr<State>(state_), id] {
    if (const auto state = weak.lock()) {
      std::function<void()> removed;  // destroyed outside the lock: it may own its observer
      {
        std::lock_guard lock(state->mutex);
        const auto it = state->observers.find(id);
        if (it == state->observers.end()) return;
        removed = std::move(it->second.second);
        state->observers.erase(it);
      }
    }
  });
}

void InMemoryNotificationCenter::post(std::string_view name) {
  std::vector<std::function<void()>> callbacks;
  {
    std::lock_guard lock(state_->mutex);
    // Ids only grow and the map is sorted by them, so callbacks run in the order they were
    // registered.
    for (const auto& [id, entry] : state_->observers) {
      if (entry.first == name) callbacks.push_back(entry.second);
    }
  }
  // Called without the lock, so a callback may observe, cancel or post. One cancelled after the
  // copy was taken is still called in this round.
  for (const auto& callback : callbacks) callback();
}

std::size_t InMemoryNotificationCenter::observerCount(std::string_view name) const {
  std::lock_guard lock(state_->mutex);
  std::size_t n = 0;
  for (const auto& [id, entry] : state_->observers) n += entry.first == name ? 1 : 0;
  return n;
}

}  // namespace morvelt
