#pragma once
// The widget style the program draws with: the desktop's (or the one it is given), with
// disabled texts drawn flat in their dimmed colour instead of embossed with a light shadow,
// which reads as blurred next to today's desktops; and, under a dark palette, the boxes of
// checkboxes and radio buttons outlined in a dimmed text colour, where the base style's outline
// (a shade darker than the window) would leave an unchecked box unseen.

#include <QProxyStyle>

namespace morvelt::ui {

class ProgramStyle final : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;

  // Makes the application's style a ProgramStyle over `base` (the current style when null).
  static void install(QStyle* base = nullptr);

  int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                QStyleHintReturn* returnData = nullptr) const override;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};

}  // namespace morvelt::ui
