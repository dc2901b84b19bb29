/*
 * Puts a tap diagnosis into words and limits re-enables to a sliding window of recorded times.
 */
#include "KeyTapCore/TapDiagnostics.h"

#include <algorithm>

#include <fmt/format.h>

namespace morvelt::keytap {

std::string_view TapDiagnosis::name() const noexcept {
  switch (kind) {
    case Kind::maskStripped: return "maskStripped";
    case Kind::healthy: return "healthy";
    case Kind::notEnabled: return "notEnabled";
    case Kind::createFailed: return "createFailed";
    case Kind::probeUnanswered: return "probeUnanswered";
  }
  return "";
}

std::string TapDiagnosis::describe() const {
  if (kind == Kind::maskStripped)
    return fmt::format("maskStripped(requested: {:#x}, actual: {:#x})", requested, actual);
  return std::string(name());
}

bool RebuildBudget::recordRebuild(std::uint64_t now) {
  // Drop what is more than the window old; timestamps in the future stay.
  std::erase_if(timestamps, [now](std::uint64_t t) { return t <= now && now - t > windowNS; });
  // A refused call is not recorded, so repeated tries don't lengthen the wait. After re-enables at
  // 0, 10 and 20 s, one at exactly 60 s is refused, and one just later passes.
  if (timestamps.size() >= maxRebuilds) return false;
  timestamps.push_back(now);
  return true;
}

}  // namespace morvelt::keytap
