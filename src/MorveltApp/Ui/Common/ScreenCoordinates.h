#pragma once
// The boundary between the application's screen coordinates (origin at the bottom left of the
// primary screen, y up) and Qt's (origin at the top left, y down).

#include <QPoint>
#include <QRect>

#include "Platform/Base/ScreenRect.h"

namespace morvelt::ui {

class ScreenCoordinates final {
 public:
  ScreenCoordinates() = delete;

  // The height the flip is made against: the primary screen's, 0 without a screen.
  [[nodiscard]] static int primaryHeight();
  // A point, y flipped.
  [[nodiscard]] static QPoint toQt(double x, double y);
  // A rectangle: its top-left corner in Qt's coordinates.
  [[nodiscard]] static QRect toQt(const ScreenRect& rect);
  [[nodiscard]] static ScreenRect fromQt(const QRect& rect);
};

}  // namespace morvelt::ui
