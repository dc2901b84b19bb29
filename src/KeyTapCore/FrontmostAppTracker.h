#pragma once
// Which application the user works in, ignoring the program's own activations.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace morvelt::keytap {

struct FrontmostAppTracker {
  std::optional<std::string> current;
  std::optional<std::int32_t> currentPID;
  std::string ownBundleID;

  explicit FrontmostAppTracker(std::string ownID) : ownBundleID(std::move(ownID)) {}
  // An application came to the front (both absent when none is); the program's own activation
  // leaves the tracked application as it was.
  void activated(const std::optional<std::string>& bundleID, std::optional<std::int32_t> pid);
};

}  // namespace morvelt::keytap
