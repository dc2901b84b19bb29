#pragma once
// The applications the user brought to the front lately, most recent first: at most ten, no
// repeats, never the program itself. Kept in memory for the life of the process.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace morvelt::app {

struct RecentApps {
  static constexpr std::size_t limit = 10;

  std::string ownBundleID;
  std::vector<std::string> ids;

  // Records an activation; the empty identifier and the program's own change nothing.
  void activated(std::string_view bundleID);

  friend bool operator==(const RecentApps&, const RecentApps&) = default;
};

}  // namespace morvelt::app
