/*
 * Converts by flipping y against the primary screen's height, which is read anew in each
 * conversion and not cached.
 */
#include "MorveltApp/Ui/Common/ScreenCoordinates.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace morvelt::ui {

int ScreenCoordinates::primaryHeight() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen == nullptr ? 0 : screen->geometry().height();
}

QPoint ScreenCoordinates::toQt(double x, double y) {
  return {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(primaryHeight() - y))};
}

QRect ScreenCoordinates::toQt(const ScreenRect& rect) {
  // The height is subtracted too, because y names the bottom edge: on a screen 1080 high, y 100
  // and height 200 give a top of 780. fromQt reverses this, 1080 - 780 - 200 = 100.
  const auto top = static_cast<int>(std::lround(primaryHeight() - rect.y - rect.height));
  return {static_cast<int>(std::lround(rect.x)), top, static_cast<int>(std::lround(rect.width)),
          static_cast<int>(std::lround(rect.height))};
}

ScreenRect ScreenCoordinates::fromQt(const QRect& rect) {
  return {static_cast<double>(rect.x()), static_cast<double>(primaryHeight() - rect.y() - rect.height()),
          static_cast<double>(rect.width()), static_cast<double>(rect.height())};
}

}  // namespace morvelt::ui
