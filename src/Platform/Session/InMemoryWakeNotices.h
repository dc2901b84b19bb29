#pragma once
// Wake notices in memory, for tests and console modes: `wake()` calls the observers at once.

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "Platform/Session/WakeNotices.h"

namespace morvelt {

class InMemoryWakeNotices final : public WakeNotices {
 public:
  Registration observe(std::function<void()> onWake) override {
    const auto id = nextID_++;
    (*observers_)[id] = std::move(onWake);
    std::weak_ptr<Observers> weak = observers_;
    return Registration([weak, id] {
      if (auto observers = weak.lock()) observers->erase(id);
    });
  }

  // One wake, seen by every observer registered now.
  void wake() {
    std::vector<std::function<void()>> calls;
    for (const auto& [id, call] : *observers_) calls.push_back(call);
    for (const auto& call : calls) call();
  }

  [[nodiscard]] std::size_t observerCount() const { return observers_->size(); }

 private:
  using Observers = std::map<std::size_t, std::function<void()>>;
  std::shared_ptr<Observers> observers_ = std::make_shared<Observers>();
  std::size_t nextID_ = 0;
};

}  // namespace morvelt
