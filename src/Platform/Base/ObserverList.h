#pragma once
// The observers of a desktop facility whose notifications come from a thread of its own. A
// registration and the observer's calls exclude each other: once the registration is undone
// (from any thread), the observer is not running and never runs again, so it may hold on to
// an object that goes right after. Undoing it from inside the observer's own call is allowed.
// An observer must therefore not wait for a thread that might be undoing its registration.

#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "Platform/Base/Registration.h"

namespace morvelt {

template <class... Args>
class ObserverList {
 public:
  using Observer = std::function<void(Args...)>;

  Registration add(Observer observer) {
    auto entry = std::make_shared<Entry>();
    entry->observer = std::move(observer);
    {
      std::lock_guard lock(state_->mutex);
      state_->entries.push_back(entry);
    }
    return Registration([weak = std::weak_ptr<State>(state_), entry] {
      {
        // Waits for a call under way on another thread.
        std::lock_guard calling(entry->calling);
        entry->removed = true;
      }
      if (auto state = weak.lock()) {
        std::lock_guard lock(state->mutex);
        std::erase(state->entries, entry);
      }
    });
  }

  // One call per observer registered now, each to be run where the notifications belong; a
  // call that runs after its observer was removed does nothing.
  [[nodiscard]] std::vector<std::function<void()>> calls(const Args&... args) const {
    std::vector<std::shared_ptr<Entry>> entries;
    {
      std::lock_guard lock(state_->mutex);
      entries = state_->entries;
    }
    std::vector<std::function<void()>> out;
    out.reserve(entries.size());
    for (auto& entry : entries) {
      out.emplace_back([entry, args...] {
        std::lock_guard calling(entry->calling);
        if (!entry->removed) entry->observer(args...);
      });
    }
    return out;
  }

  // Calls every observer on this thread.
  void notify(const Args&... args) const {
    for (const auto& call : calls(args...)) call();
  }

 private:
  struct Entry {
    std::recursive_mutex calling;
    Observer observer;
    bool removed = false;
  };
  struct State {
    std::mutex mutex;
    std::vector<std::shared_ptr<Entry>> entries;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace morvelt
