#pragma once
// The palette of the core (Ink) in Qt's terms: colours as QColor, the appearance the
// application shows now, and the whole-application palette that matches an appearance, so that
// standard widgets and the surfaces the kit paints agree.

#include <QColor>
#include <QPalette>

#include "MorveltApp/Core/Appearance/InkColor.h"

namespace morvelt::ui {

struct QtInk {
  [[nodiscard]] static QColor color(app::InkColor ink);
  // The appearance the application shows now: the one last adopted (`adopt`), else read from
  // the application palette (dark when its window colour is dark).
  [[nodiscard]] static app::InkAppearance current();
  // The application palette of an appearance, from the Ink colours.
  [[nodiscard]] static QPalette palette(app::InkAppearance appearance);
  // Makes an appearance the application's: its palette for every widget, the answer of
  // `current`, and every surface painted through LayerPaint repainted in it.
  static void adopt(app::InkAppearance appearance);
  // Gives the look back to a palette (the platform's own, from before any `adopt`): `current`
  // reads it again, and every surface painted through LayerPaint is repainted in it.
  static void follow(const QPalette& palette);
};

}  // namespace morvelt::ui
