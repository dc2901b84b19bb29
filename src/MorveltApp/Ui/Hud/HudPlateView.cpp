/*
 * Builds the plate's labels once and colours them through a painter handed to LayerPaint, which
 * the constructor also runs for the given appearance. Size comes from the text and margins alone,
 * so a plate made just for measuring gives the same size as the one shown.
 */
#include "MorveltApp/Ui/Hud/HudPlateView.h"

#include <QVBoxLayout>

#include "MorveltApp/Core/Appearance/Ink.h"
#include "MorveltApp/Ui/Common/LayerPaint.h"
#include "MorveltApp/Ui/Common/QtInk.h"
#include "MorveltApp/Ui/Common/SystemFont.h"

namespace morvelt::ui {
namespace {

void setTextColor(QLabel* label, const QColor& color) {
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, color);
  label->setPalette(p);
}

}  // namespace

HudPlateView::HudPlateView(const app::HUDPlate& plate, const app::SurfaceStyle& style, app::InkAppearance appearance,
                           QWidget* parent)
    : SurfaceWidget(parent) {
  setCornerRadius(10);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(14, 10, 14, 10);
  layout->setSpacing(2);
  // Holds the plate at its layout's size hint, so it is neither stretched nor squeezed.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  title_ = new QLabel(QString::fromStdString(plate.title));
  title_->setObjectName("title");
  title_->setTextFormat(Qt::PlainText);
  title_->setFont(SystemFont::of(13, QFont::Medium));
  layout->addWidget(title_);
  if (!plate.chords.empty()) {
    chords_ = new QLabel(QString::fromStdString(plate.chords));
    chords_->setObjectName("chords");
    chords_->setTextFormat(Qt::PlainText);
    chords_->setFont(SystemFont::of(11));
    layout->addWidget(chords_);
  }

  // The style is captured by value because the painter can run after the constructor's reference
  // argument has gone.
  LayerPaint::keep(this, [style](QWidget* w, app::InkAppearance a) {
    using app::Ink;
    auto* self = static_cast<HudPlateView*>(w);
    self->setFill(QtInk::color(Ink::surface(a).withAlpha(style.backgroundAlpha)));
    self->setBorder(QtInk::color(style.borderIsStrong ? Ink::text(a) : Ink::line(a)), style.borderWidth);
    // Text is drawn opaque over the fill, so it reads the same with or without a compositor.
    setTextColor(self->title_, QtInk::color(Ink::over(Ink::text(a), Ink::surface(a))));
    if (self->chords_ != nullptr) setTextColor(self->chords_, QtInk::color(Ink::over(Ink::muted(a), Ink::surface(a))));
  });
  // Colours the labels made above; the painter checks chords_ because a plate without chords has
  // no second label.
  LayerPaint::repaint(this, appearance);
  adjustSize();
}

}  // namespace morvelt::ui
