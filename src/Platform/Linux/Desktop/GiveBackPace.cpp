/*
 * Keeps two atomics, the farthest typed offset and whether a caret move has passed it, and picks
 * the short or full pause from them.
 */
#include "Platform/Linux/Desktop/GiveBackPace.h"

namespace morvelt::linux_desktop {

void GiveBackPace::begin(std::optional<std::int64_t> typedTo) {
  answered_.store(false, std::memory_order_release);
  typedTo_.store(typedTo.value_or(unknown), std::memory_order_release);
}

void GiveBackPace::moved(std::int64_t offset) {
  // While `typedTo_` is `unknown`, the largest int64, no offset is greater, so `answered_` stays
  // false.
  if (offset > typedTo_.load(std::memory_order_acquire)) answered_.store(true, std::memory_order_release);
}

std::uint64_t GiveBackPace::pauseAfter(bool shownKeyUp) const {
  return shownKeyUp && answered() ? answeredPauseNS_ : pauseNS_;
}

std::uint64_t GiveBackPace::firstPause() const {
  return typedTo_.load(std::memory_order_acquire) != unknown ? answeredPauseNS_ : 2 * pauseNS_;
}

}  // namespace morvelt::linux_desktop
