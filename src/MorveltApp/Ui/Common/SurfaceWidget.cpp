/*
 * Paints a rounded rectangle from stored fill, border and radius values; each setter stores its
 * value and schedules a repaint, so several changes in a row can share one paint.
 */
#include "MorveltApp/Ui/Common/SurfaceWidget.h"

#include <QPainter>
#include <QPainterPath>

namespace morvelt::ui {

SurfaceWidget::SurfaceWidget(QWidget* parent) : QWidget(parent) {}

void SurfaceWidget::setFill(const QColor& fill) {
  fill_ = fill;
  update();
}

void SurfaceWidget::setBorder(const QColor& color, double width) {
  borderColor_ = color;
  borderWidth_ = width;
  update();
}

void SurfaceWidget::setCornerRadius(double radius) {
  cornerRadius_ = radius;
  update();
}

void SurfaceWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The border lies inside the widget's rectangle, as a layer's does.
  const double inset = borderWidth_ / 2;
  // The pen is centred on the path, half its width on either side: with a border of 2 the path
  // moves in by 1 and the stroke covers pixels 0 to 2.
  const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
  QPainterPath path;
  path.addRoundedRect(r, cornerRadius_, cornerRadius_);
  painter.fillPath(path, fill_);
  if (borderWidth_ > 0 && borderColor_.alpha() > 0) {
    painter.setPen(QPen(borderColor_, borderWidth_));
    painter.drawPath(path);
  }
}

}  // namespace morvelt::ui
