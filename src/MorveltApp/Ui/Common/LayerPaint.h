#pragma once
// Paints a widget's colours for the appearance the application shows, now and again whenever
// that appearance changes (every widget hears of a palette change), so light, dark and high
// contrast are followed without code in the callers. A widget keeps one paint closure: a
// second `keep` replaces the first. The closure lives as long as the widget. Adopting an
// appearance (QtInk::adopt) repaints every kept widget at once.

#include <functional>

#include <QWidget>

#include "MorveltApp/Core/Appearance/InkColor.h"

namespace morvelt::ui {

struct LayerPaint {
  using Paint = std::function<void(QWidget*, app::InkAppearance)>;
  // Paints now with the current appearance, and again on every palette or style change.
  static void keep(QWidget* widget, Paint paint);
  // Runs the widget's paint closure again with a given appearance (a window painted for the
  // display options it was shown with); nothing when it has none.
  static void repaint(QWidget* widget, app::InkAppearance appearance);
  // Runs every widget's paint closure with an appearance (hidden widgets too, which hear of no
  // palette change until they show).
  static void repaintAll(app::InkAppearance appearance);
};

}  // namespace morvelt::ui
