#include "MorveltApp/Core/Live/CaretNotices.h"

namespace morvelt::app {

bool CaretNotices::refused(std::string_view bundleID) {
  if (bundleID.empty()) return false;
  silent.emplace(bundleID);
  return told.emplace(bundleID).second;
}

}  // namespace morvelt::app
