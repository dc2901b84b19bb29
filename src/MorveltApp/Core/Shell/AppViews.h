#pragma once
// The windows and the status item, as the application core reaches them: one accessor or
// factory per view. The Qt application implements it; InMemoryAppViews records what it was
// asked for. Every call runs on the main thread.

#include <string>

#include "MorveltApp/Core/Menu/StatusItem.h"

namespace morvelt::app {

class AppViews {
 public:
  virtual ~AppViews() = default;
  // The status item (the tray icon and its menu), made on the first call; the same one after.
  virtual StatusItem& statusItem() = 0;
  // Shows the About window (made on first use) for the build label and brings it to the front.
  virtual void showAbout(const std::string& tier) = 0;
};

}  // namespace morvelt::app
