#pragma once
// The small kit that gives the program's surfaces one look: rounded cards, list rows with a
// glyph and two columns of text, square glyph chips with an application's icon or initial, and
// pill-shaped buttons that show a selected state. Every colour comes from Ink and is painted
// through LayerPaint, so the views follow the appearance by themselves. Each call returns a new
// widget the caller places (and owns until it has a parent). Main thread.

#include <functional>
#include <optional>

#include <QByteArray>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include "MorveltApp/Core/Appearance/SurfaceStyle.h"
#include "MorveltApp/Ui/Common/SurfaceWidget.h"

namespace morvelt::ui {

struct SurfaceViews {
  // Object names of the parts, for those who look for them (and tests).
  static constexpr const char* titleName = "title";
  static constexpr const char* sourceName = "source";
  static constexpr const char* timeName = "time";
  static constexpr const char* hintName = "hint";
  static constexpr const char* initialName = "initial";
  static constexpr const char* iconName = "icon";

  // A card around `content`: corner radius 10, the style's fill and border, content inset 14
  // left and right and 10 top and bottom.
  [[nodiscard]] static SurfaceWidget* card(QWidget* content, const app::SurfaceStyle& style);
  // Gives a card of `card` another style (the display options changed): its fill and border
  // are painted in it from now on, the content stays.
  static void restyle(SurfaceWidget* card, const app::SurfaceStyle& style);
  // A row: the glyph, the title (12, tail-truncated) over the source (10, muted; only when there
  // is one), a stretch, then the time over the hint (10, muted, tabular digits; the hint line
  // whenever a hint is given, even an empty one).
  [[nodiscard]] static QWidget* row(QWidget* glyph, const QString& title, const std::optional<QString>& source,
                                    const QString& time, const std::optional<QString>& hint);
  // A square chip of `side`: the icon when the data makes an image, else the name's first
  // character upper-cased on a tinted square (nothing on it without a name).
  [[nodiscard]] static SurfaceWidget* glyphChip(const std::optional<QString>& name, int side,
                                                const std::optional<QByteArray>& icon);
  // A pill button of height 20: the accent's border and title when selected (and enabled),
  // muted when disabled; `clicked` runs on a click.
  [[nodiscard]] static QPushButton* pill(const QString& title, bool selected, bool enabled,
                                         std::function<void()> clicked);
};

}  // namespace morvelt::ui
