#pragma once
// A rectangle on the screens, in points, with the origin at the bottom left of the primary
// screen and y growing upwards (the coordinates the application computes in). Toolkits with a
// top-left origin flip at their boundary: y_top = primaryHeight - y - height.

namespace morvelt {

struct ScreenRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  [[nodiscard]] double maxX() const noexcept { return x + width; }
  [[nodiscard]] double maxY() const noexcept { return y + height; }
  [[nodiscard]] bool isEmpty() const noexcept { return width <= 0 || height <= 0; }
  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

}  // namespace morvelt
