#pragma once
// Where a paste-queue entry stands relative to the queue's next position.

#include <cstdint>
#include <ostream>
#include <string_view>

namespace morvelt::app {

enum class PasteQueueItemState : std::uint8_t {
  pasted,   // before the next position: done (pasted or skipped)
  next,     // at the next position: the next press pastes it
  waiting,  // after the next position
};

// The state of the entry at `position` in a queue whose next position is `next`.
constexpr PasteQueueItemState pasteQueueItemState(int position, int next) noexcept {
  if (position < next) return PasteQueueItemState::pasted;
  return position == next ? PasteQueueItemState::next : PasteQueueItemState::waiting;
}

constexpr std::string_view caseName(PasteQueueItemState state) noexcept {
  switch (state) {
    case PasteQueueItemState::pasted: return "pasted";
    case PasteQueueItemState::next: return "next";
    case PasteQueueItemState::waiting: return "waiting";
  }
  return "?";
}
inline std::ostream& operator<<(std::ostream& os, PasteQueueItemState s) { return os << caseName(s); }

}  // namespace morvelt::app
