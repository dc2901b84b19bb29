#pragma once
// The App Rules window as its controller sees it: it draws the rows it is given and calls the
// controller's actions. Closing the window only hides it.

#include <string>

namespace morvelt::app {

struct AppRulesShown;
struct SurfaceStyle;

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
  // Gives every row's card this look (the display options changed); the rows stay.
  virtual void restyle(const SurfaceStyle& style) = 0;
};

}  // namespace morvelt::app
