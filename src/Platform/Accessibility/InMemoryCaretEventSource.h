#pragma once
// Caret events in memory, for tests: `emit` delivers an event to the watch of a process, on the
// calling thread.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "Platform/Accessibility/CaretEventSource.h"

namespace morvelt {

class InMemoryCaretEventSource final : public CaretEventSource {
 public:
  Registration watch(std::int32_t pid, Handler handler) override {
    const std::uint64_t id = ++nextID_;
    watches_->emplace(id, Watch{pid, std::move(handler)});
    ++started;
    return Registration([watches = std::weak_ptr<std::map<std::uint64_t, Watch>>(watches_), id] {
      if (auto w = watches.lock()) w->erase(id);
    });
  }

  // Delivers an event to every watch of the process; how many received it.
  int emit(std::int32_t pid, std::string_view eventName, std::int32_t detail = 0) {
    int delivered = 0;
    auto copy = *watches_;
    for (auto& [id, w] : copy) {
      if (w.pid != pid || !watches_->contains(id)) continue;
      w.handler(eventName, detail);
      ++delivered;
    }
    return delivered;
  }
  // Watches in place now.
  [[nodiscard]] std::size_t active() const { return watches_->size(); }
  // Watches started so far.
  int started = 0;

 private:
  struct Watch {
    std::int32_t pid;
    Handler handler;
  };
  std::shared_ptr<std::map<std::uint64_t, Watch>> watches_ = std::make_shared<std::map<std::uint64_t, Watch>>();
  std::uint64_t nextID_ = 0;
};

}  // namespace morvelt
