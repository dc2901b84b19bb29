#pragma once
// A pill-shaped push button that paints its own rounded fill, border and centred title (cut at
// the tail), in colours set by its paint closure; 20 high.

#include <QColor>
#include <QFont>
#include <QPushButton>

namespace morvelt::ui {

class PillButton final : public QPushButton {
 public:
  PillButton(const QString& title, bool selected, bool enabled);

  void setColors(const QColor& fill, const QColor& border, double borderWidth, const QColor& title);
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] bool selected() const noexcept { return selected_; }
  [[nodiscard]] const QColor& fillColor() const noexcept { return fill_; }
  [[nodiscard]] const QColor& borderColor() const noexcept { return border_; }
  [[nodiscard]] double borderWidth() const noexcept { return borderWidth_; }
  [[nodiscard]] const QColor& titleColor() const noexcept { return title_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool selected_;
  QColor fill_;
  QColor border_;
  double borderWidth_ = 0;
  QColor title_;
};

}  // namespace morvelt::ui
