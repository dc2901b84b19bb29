#pragma once
// The App Rules window as its controller sees it: it draws the rows it is given and calls the
// controller's actions. Closing the window only hides it.

#include <string>

namespace morvelt::app {

struct AppRulesShown;

class AppRulesView {
 public:
  virtual ~AppRulesView() = default;
  // Replaces every row with the rows of `shown`.
  virtual void rebuild(const AppRulesShown& shown) = 0;
  // Scrolls the row of that application into view.
  virtual void scrollTo(const std::string& bundleID) = 0;
  // Puts the window on screen, in front, with the keyboard focus.
  virtual void present() = 0;
  // Whether the window is on screen.
  [[nodiscard]] virtual bool isVisible() const = 0;
};

}  // namespace morvelt::app
