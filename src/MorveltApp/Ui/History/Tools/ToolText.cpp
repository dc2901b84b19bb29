/*
 * Makes the labels and the fixed-width font for the tool cards, with label colours set through
 * LayerPaint for each appearance.
 */
#include "MorveltApp/Ui/History/Tools/ToolText.h"

#include <QFontDatabase>

#include "MorveltApp/Core/Appearance/Ink.h"
#include "MorveltApp/Ui/Common/LayerPaint.h"
#include "MorveltApp/Ui/Common/QtInk.h"

namespace morvelt::ui::ToolText {

QLabel* label(const QString& text, const QFont& font, bool secondary, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setFont(font);
  // Text containing markup is shown as written instead of being rendered as rich text.
  l->setTextFormat(Qt::PlainText);
  LayerPaint::keep(l, [secondary](QWidget* w, app::InkAppearance a) {
    const auto ink = secondary ? app::Ink::muted(a) : app::Ink::text(a);
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, QtInk::color(app::Ink::over(ink, app::Ink::surface(a))));
    w->setPalette(p);
  });
  return l;
}

// Starts from the system's fixed-width font and overrides only its size, in pixels, and weight.
QFont monospaced(int pixelSize) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPixelSize(pixelSize);
  font.setWeight(QFont::Normal);
  return font;
}

}  // namespace morvelt::ui::ToolText
