#pragma once
// The paste queue: history items to paste one after another, one per press of the paste-next
// hot key. Lives in memory only.

#include <ostream>
#include <string>
#include <vector>

namespace morvelt::app {

struct PasteQueue {
  std::vector<std::string> items;  // history item identifiers in paste order; repeats allowed
  int next = 0;                    // the next entry to paste; those before it are done
  bool recording = false;          // every captured copy is appended while true

  // Whether an entry waits at `next`.
  [[nodiscard]] bool hasPending() const noexcept { return next < static_cast<int>(items.size()); }
  [[nodiscard]] int count() const noexcept { return static_cast<int>(items.size()); }

  // Moves one pending entry among the pending entries: nothing unless both positions lie
  // within the items, both are at or after `next`, and they differ.
  void move(int from, int to);

  friend bool operator==(const PasteQueue&, const PasteQueue&) = default;
};

std::ostream& operator<<(std::ostream& os, const PasteQueue& queue);

}  // namespace morvelt::app
