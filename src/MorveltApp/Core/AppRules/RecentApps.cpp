#include "MorveltApp/Core/AppRules/RecentApps.h"

#include <algorithm>

namespace morvelt::app {

void RecentApps::activated(std::string_view bundleID) {
  if (bundleID.empty() || bundleID == ownBundleID) return;
  std::erase(ids, bundleID);
  ids.insert(ids.begin(), std::string(bundleID));
  if (ids.size() > limit) ids.resize(limit);
}

}  // namespace morvelt::app
