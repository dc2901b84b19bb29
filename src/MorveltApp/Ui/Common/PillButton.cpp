/*
 * Draws the whole button itself in the colours last given to setColors, which stores them and
 * schedules a repaint.
 */
#include "MorveltApp/Ui/Common/PillButton.h"

#include <QPainter>

#include "MorveltApp/Ui/Common/SystemFont.h"

namespace morvelt::ui {

PillButton::PillButton(const QString& title, bool selected, bool enabled) : selected_(selected) {
  setText(title);
  setEnabled(enabled);
  setFlat(true);
  setFixedHeight(20);
  setAccessibleName(title);
  setCursor(Qt::PointingHandCursor);
  setFont(SystemFont::of(11, enabled && selected ? QFont::DemiBold : QFont::Medium));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void PillButton::setColors(const QColor& fill, const QColor& border, double borderWidth, const QColor& title) {
  fill_ = fill;
  border_ = border;
  borderWidth_ = borderWidth;
  title_ = title;
  update();
}

QSize PillButton::sizeHint() const { return QSize(fontMetrics().horizontalAdvance(text()) + 20, 20); }

void PillButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // A pen is centred on its path, so half the border lies outside it. A border of 1.5 insets the
  // shape by 0.75 and stays inside the widget.
  const double inset = borderWidth_ / 2;
  const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
  painter.setBrush(fill_);
  // Qt draws a zero-width pen as a one-pixel line, so having no border needs NoPen.
  painter.setPen(borderWidth_ > 0 ? QPen(border_, borderWidth_) : QPen(Qt::NoPen));
  painter.drawRoundedRect(r, 9, 9);
  painter.setPen(title_);
  const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, width() - 12);
  painter.drawText(rect(), Qt::AlignCenter, shown);
}

}  // namespace morvelt::ui
