#include "MorveltApp/Core/Shell/RecentApps.h"

#include <algorithm>

namespace morvelt::app {

void RecentApps::activated(std::string_view bundleID) {
  if (bundleID.empty() || bundleID == own_) return;
  std::erase(ids_, bundleID);
  ids_.insert(ids_.begin(), std::string(bundleID));
  if (ids_.size() > limit) ids_.resize(limit);
}

}  // namespace morvelt::app
