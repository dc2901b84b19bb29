/*
 * Replaces the tracked bundle id and process id as a pair, also when they are absent.
 */
#include "KeyTapCore/FrontmostAppTracker.h"

namespace morvelt::keytap {

void FrontmostAppTracker::activated(const std::optional<std::string>& bundleID, std::optional<std::int32_t> pid) {
  // With an empty own id nothing is skipped.
  if (bundleID && !ownBundleID.empty() && *bundleID == ownBundleID) return;
  current = bundleID;
  currentPID = pid;
}

}  // namespace morvelt::keytap
