#pragma once
// The row of filter pills under the history panel's search field: built anew from the pills the
// controller gives, the source pills that do not fit the panel's width hidden (the selected one
// kept whenever it fits), and the Tab order run through the pills that show.

#include <QPushButton>
#include <QWidget>

#include <functional>
#include <vector>

#include "MorveltApp/Core/History/PanelPill.h"

namespace morvelt::ui {

class PanelPillStrip final : public QWidget {
 public:
  explicit PanelPillStrip(QWidget* parent = nullptr);

  std::function<void(const app::PanelPill&)> onPill;

  void setPills(const std::vector<app::PanelPill>& pills);
  // Hides the source pills that do not fit a content width.
  void fit(int contentWidth);
  // The pills that show, in strip order (for the Tab order).
  [[nodiscard]] std::vector<QPushButton*> shownButtons() const;
  // Every pill's button, in strip order.
  [[nodiscard]] const std::vector<QPushButton*>& buttons() const noexcept { return buttons_; }
  [[nodiscard]] const std::vector<app::PanelPill>& pills() const noexcept { return pills_; }

 private:
  std::vector<app::PanelPill> pills_;
  std::vector<QPushButton*> buttons_;
  int contentWidth_ = 0;
};

}  // namespace morvelt::ui
