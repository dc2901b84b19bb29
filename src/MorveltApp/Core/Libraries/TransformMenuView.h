#pragma once
// How the application core asks for the transform menu: the tree to show, where (a point in
// screen coordinates with the origin at the bottom left of the primary screen, the menu's top
// left corner; nothing for the pointer's position), and the option chosen, or nothing when
// the menu was dismissed. The Qt view pops a menu up and returns when it closes; the
// in-memory view answers what a test scripted. Main thread.

#include <optional>
#include <vector>

#include "MorveltApp/Core/Libraries/TransformMenuNode.h"
#include "MorveltApp/Core/Libraries/TransformOption.h"

namespace morvelt::app {

class TransformMenuView {
 public:
  struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
  };

  virtual ~TransformMenuView() = default;
  [[nodiscard]] virtual std::optional<TransformOption> choose(const std::vector<TransformMenuNode>& nodes,
                                                              std::optional<Point> at) = 0;
};

}  // namespace morvelt::app
