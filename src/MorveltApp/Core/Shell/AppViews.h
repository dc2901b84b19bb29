#pragma once
// The windows and the status item, as the application core reaches them: one accessor or
// factory per view. The Qt application implements it; InMemoryAppViews records what it was
// asked for. Every call runs on the main thread.

#include <string>

#include "MorveltApp/Core/Menu/StatusItem.h"

namespace morvelt::app {

class CorrectionHUDView;
class TransformMenuView;

class AppViews {
 public:
  virtual ~AppViews() = default;
  // The status item (the tray icon and its menu), made on the first call; the same one after.
  virtual StatusItem& statusItem() = 0;
  // Shows the About window (made on first use) for the build label and brings it to the front.
  virtual void showAbout(const std::string& tier) = 0;

  // MARK: Feedback at the caret and the transform menu
  // The heads-up display's window; null where there is none to show.
  virtual CorrectionHUDView* hudView() { return nullptr; }
  // The transform menu's pop-up; null where there is none.
  virtual TransformMenuView* transformMenuView() { return nullptr; }
  // The primary screen's top edge as accessibility rectangles measure from it (the y they
  // are flipped against); 0 without a screen.
  [[nodiscard]] virtual double primaryScreenMaxY() const { return 0; }
};

}  // namespace morvelt::app
