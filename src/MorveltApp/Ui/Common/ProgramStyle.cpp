/*
 * Wraps a base style and changes two things: the etching hint for disabled text, and the check and
 * radio indicators, which get an extra outline on dark palettes. Everything else passes through to
 * the base.
 */
#include "MorveltApp/Ui/Common/ProgramStyle.h"

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

namespace morvelt::ui {

void ProgramStyle::install(QStyle* base) {
  // A fresh instance is created by name because QApplication::setStyle deletes the style it
  // replaces, which the proxy must not be wrapping.
  if (base == nullptr) base = QStyleFactory::create(QApplication::style()->name());
  // The application owns the style it is given, and the proxy the style it wraps.
  QApplication::setStyle(new ProgramStyle(base));
}

int ProgramStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returnData) const {
  if (hint == SH_EtchDisabledText) return 0;
  return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void ProgramStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const {
  QProxyStyle::drawPrimitive(element, option, painter, widget);
  const bool box = element == PE_IndicatorCheckBox || element == PE_IndicatorRadioButton;
  // Lightness runs from 0 to 255, so values below 128 count as dark.
  if (!box || option == nullptr || option->palette.color(QPalette::Window).lightness() >= 128) return;
  QColor outline = option->palette.color(QPalette::Text);
  outline.setAlpha((option->state & State_Enabled) ? 120 : 60);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(QPen(outline, 1));
  painter->setBrush(Qt::NoBrush);
  // The half-pixel inset centres the one-pixel pen on whole pixels, keeping the line within the
  // rectangle.
  const QRectF frame = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
  if (element == PE_IndicatorRadioButton) {
    painter->drawEllipse(frame);
  } else {
    painter->drawRoundedRect(frame, 1.5, 1.5);
  }
  painter->restore();
}

}  // namespace morvelt::ui
