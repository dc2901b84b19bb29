#pragma once
// A plain widget that paints its own fill and border: a rounded rectangle in colours set from
// outside (by LayerPaint's paint closures), like a view's layer. Without a compositor the
// window it sits in is opaque, so a fill with alpha shows over the window's own background.

#include <QColor>
#include <QWidget>

namespace morvelt::ui {

class SurfaceWidget : public QWidget {
 public:
  explicit SurfaceWidget(QWidget* parent = nullptr);

  void setFill(const QColor& fill);
  void setBorder(const QColor& color, double width);
  void setCornerRadius(double radius);
  [[nodiscard]] const QColor& fill() const noexcept { return fill_; }
  [[nodiscard]] const QColor& borderColor() const noexcept { return borderColor_; }
  [[nodiscard]] double borderWidth() const noexcept { return borderWidth_; }
  [[nodiscard]] double cornerRadius() const noexcept { return cornerRadius_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor fill_ = Qt::transparent;
  QColor borderColor_ = Qt::transparent;
  double borderWidth_ = 0;
  double cornerRadius_ = 0;
};

}  // namespace morvelt::ui
