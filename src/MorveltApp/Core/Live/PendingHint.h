#pragma once
// The one open live offer: a word the live tap found typed in the wrong layout that was not
// applied at once but offered in the heads-up display, for the correct chord to apply within
// the display's dwell time, in the same process. A new offer replaces it; a new word, an
// applied live correction and the correct chord drop it; in an application set to hints (a
// terminal, whose text cannot be read back) a click too (a middle click pastes), and there the
// chord takes it only while the user typed no other key since.

#include <chrono>
#include <cstdint>
#include <string>

#include "KeyTapCore/AppPolicyBits.h"
#include "LayoutCore/StreamCorrector.h"

namespace morvelt::app {

struct PendingHint {
  layout::Correction correction;
  std::string typedSourceID;  // the input source the word was typed in
  std::int32_t pid = 0;       // the process it was typed in
  keytap::AppPolicyBits policy;
  std::chrono::nanoseconds age{0};  // the word's age when offered
  std::uint64_t offeredAt = 0;      // uptime nanoseconds
  std::uint64_t keyDowns = 0;       // the user's key presses counted when offered
};

// Whether the user typed a key since `counted` was counted, the key of the chord acting now
// aside: text that cannot be read back (a terminal's) then no longer surely ends in what was
// offered or typed there.
[[nodiscard]] inline bool typedSince(std::uint64_t counted, std::uint64_t now) noexcept { return now > counted + 1; }

}  // namespace morvelt::app
