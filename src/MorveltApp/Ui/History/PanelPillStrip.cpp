/*
 * Turns a list of pills into buttons in one row and hides the source pills that SourceStrip leaves
 * out for the current width. setPills replaces all the buttons and then calls fit with the last
 * width it was given, so pills and width may arrive in either order. pills_ and buttons_ run in
 * parallel: the same index means the same pill.
 */
#include "MorveltApp/Ui/History/PanelPillStrip.h"

#include <QHBoxLayout>

#include "MorveltApp/Core/History/SourceStrip.h"
#include "MorveltApp/Ui/Common/SurfaceViews.h"

namespace morvelt::ui {

PanelPillStrip::PanelPillStrip(QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(static_cast<int>(app::SourceStrip::spacing));
  // The buttons are inserted before this stretch, which keeps them together at the left.
  layout->addStretch(1);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(20);
}

void PanelPillStrip::setPills(const std::vector<app::PanelPill>& pills) {
  // The old pills leave the row at once (they are deleted later: one of them may be the pill
  // whose click is being handled).
  for (auto* button : buttons_) {
    button->hide();
    layout()->removeWidget(button);
    button->deleteLater();
  }
  buttons_.clear();
  pills_ = pills;
  auto* row = static_cast<QHBoxLayout*>(layout());
  int at = 0;
  for (const auto& pill : pills_) {
    // The pill is captured by value, since pills_ is replaced by the next setPills.
    auto* button = SurfaceViews::pill(QString::fromStdString(pill.title), pill.selected, true, [this, pill] {
      if (onPill) onPill(pill);
    });
    // Reached with Tab; a click leaves the keyboard where it was (the search field).
    button->setFocusPolicy(Qt::TabFocus);
    row->insertWidget(at++, button);
    buttons_.push_back(button);
  }
  fit(contentWidth_);
}

void PanelPillStrip::fit(int contentWidth) {
  contentWidth_ = contentWidth;
  double fixed = 0;
  int fixedCount = 0;
  std::vector<double> widths;
  std::vector<QPushButton*> sources;
  std::optional<int> selected;
  for (std::size_t i = 0; i < pills_.size(); ++i) {
    const double width = buttons_[i]->sizeHint().width();
    if (pills_[i].kind == app::PanelPill::Kind::source) {
      // This index counts source pills only: with two other pills in front, a selected third pill
      // is source 0.
      if (pills_[i].selected) selected = static_cast<int>(sources.size());
      widths.push_back(width);
      sources.push_back(buttons_[i]);
    } else {
      fixed += width;
      ++fixedCount;
    }
  }
  // Gaps lie between the pills, so three fixed ones add two spacings, and none adds zero.
  fixed += app::SourceStrip::spacing * std::max(0, fixedCount - 1);
  // A width of 0 means that none has been set yet and is passed on as no width at all.
  const auto shown = app::SourceStrip::shownSources(
      widths, selected, fixed,
      app::SourceStrip::available(contentWidth > 0 ? std::optional<double>(contentWidth) : std::nullopt));
  for (std::size_t i = 0; i < sources.size(); ++i) {
    sources[i]->setVisible(std::find(shown.begin(), shown.end(), static_cast<int>(i)) != shown.end());
  }
}

std::vector<QPushButton*> PanelPillStrip::shownButtons() const {
  std::vector<QPushButton*> out;
  for (auto* button : buttons_) {
    // isHidden tells only of an explicit hide, so the result is right even while the panel itself
    // is not on screen.
    if (!button->isHidden()) out.push_back(button);
  }
  return out;
}

}  // namespace morvelt::ui
