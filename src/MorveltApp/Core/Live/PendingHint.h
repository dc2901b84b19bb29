#pragma once
// The one open live offer: a word the live tap found typed in the wrong layout that was not
// applied at once but offered in the heads-up display, for the correct chord to apply within
// the display's dwell time, in the same process. A new offer replaces it; a new word, an
// applied live correction and the correct chord drop it.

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
};

}  // namespace morvelt::app
