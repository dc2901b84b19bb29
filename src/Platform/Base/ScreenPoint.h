#pragma once
// A point on the screens, in the coordinates of ScreenRect: origin at the bottom left of the
// primary screen, y growing upwards.

namespace morvelt {

struct ScreenPoint {
  double x = 0;
  double y = 0;
  friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

}  // namespace morvelt
