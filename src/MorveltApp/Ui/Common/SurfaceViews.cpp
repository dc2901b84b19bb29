/*
 * Builds the widgets that surfaces are made of: cards, content rows, glyph chips and pills.
 * Appearance-dependent colours are set in closures given to LayerPaint::keep, which run during
 * construction and again when the appearance changes. The builders return widgets without a
 * parent, so the caller must place them in a layout or otherwise own them. Inner parts carry
 * object names by which they can be found later.
 */
#include "MorveltApp/Ui/Common/SurfaceViews.h"

#include <QFont>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include "MorveltApp/Core/Appearance/Ink.h"
#include "MorveltApp/Ui/Common/LayerPaint.h"
#include "MorveltApp/Ui/Common/PillButton.h"
#include "MorveltApp/Ui/Common/QtInk.h"
#include "MorveltApp/Ui/Common/SystemFont.h"

namespace morvelt::ui {
namespace {

using app::Ink;
using app::InkAppearance;

// Starts from the label's current palette so that roles other than these three keep their colours.
void setTextColor(QWidget* label, const QColor& color) {
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, color);
  p.setColor(QPalette::Text, color);
  p.setColor(QPalette::ButtonText, color);
  label->setPalette(p);
}

enum class Role { text, muted };

// A label whose text colour follows the appearance.
QLabel* label(const QString& text, const QFont& font, Role role, const char* name) {
  auto* l = new QLabel(text);
  l->setObjectName(name);
  l->setFont(font);
  // Plain text keeps a title or source containing markup such as "<b>" from being rendered as rich
  // text.
  l->setTextFormat(Qt::PlainText);
  // The role is captured by value because the closure outlives this call.
  LayerPaint::keep(l, [role](QWidget* w, InkAppearance a) {
    const auto ink = role == Role::text ? Ink::text(a) : Ink::muted(a);
    setTextColor(w, QtInk::color(Ink::over(ink, Ink::surface(a))));
  });
  return l;
}

// A label that cuts its text at the tail when it has less room than it wants.
class ElidedLabel final : public QLabel {
 public:
  using QLabel::QLabel;
  // A minimum width of zero lets a layout squeeze the label below its text's width; the height is
  // still the base label's.
  [[nodiscard]] QSize minimumSizeHint() const override { return QSize(0, QLabel::minimumSizeHint().height()); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    // The text is cut at each paint for the current width, so text() keeps the full string and
    // widening the label brings it back.
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
    painter.drawText(contentsRect(), static_cast<int>(alignment()), shown);
  }
};

}  // namespace

SurfaceWidget* SurfaceViews::card(QWidget* content, const app::SurfaceStyle& style) {
  auto* card = new SurfaceWidget();
  card->setCornerRadius(10);
  restyle(card, style);
  auto* layout = new QVBoxLayout(card);
  layout->setContentsMargins(14, 10, 14, 10);
  layout->setSpacing(0);
  if (content != nullptr) layout->addWidget(content);
  return card;
}

void SurfaceViews::restyle(SurfaceWidget* card, const app::SurfaceStyle& style) {
  // Since keep replaces the widget's earlier closure, a card can be restyled repeatedly without
  // the old style returning at the next palette change. The style is copied into the closure, so
  // the caller's object need not outlive the call.
  LayerPaint::keep(card, [style](QWidget* w, InkAppearance a) {
    auto* c = static_cast<SurfaceWidget*>(w);
    c->setFill(QtInk::color(Ink::surface(a).withAlpha(style.backgroundAlpha)));
    c->setBorder(QtInk::color(style.borderIsStrong ? Ink::text(a) : Ink::line(a)), style.borderWidth);
  });
}

QWidget* SurfaceViews::row(QWidget* glyph, const QString& title, const std::optional<QString>& source,
                           const QString& time, const std::optional<QString>& hint) {
  auto* row = new QWidget();
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(11);
  if (glyph != nullptr) h->addWidget(glyph, 0, Qt::AlignVCenter);

  auto* textColumn = new QWidget();
  auto* v = new QVBoxLayout(textColumn);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(2);
  auto* titleLabel = new ElidedLabel(title);
  titleLabel->setObjectName(titleName);
  titleLabel->setFont(SystemFont::of(12));
  titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);  // gives way first
  LayerPaint::keep(titleLabel, [](QWidget* w, InkAppearance a) {
    setTextColor(w, QtInk::color(Ink::over(Ink::text(a), Ink::surface(a))));
  });
  v->addWidget(titleLabel);
  // An empty source is treated like a missing one and adds no line, whereas a hint further down is
  // added whenever it is present, even if empty.
  if (source && !source->isEmpty()) v->addWidget(label(*source, SystemFont::of(10), Role::muted, sourceName));
  // The stretch of 1 gives the text column the spare width, while the fixed time column stays at
  // its preferred width. In a narrow row the title is therefore cut, not the time.
  h->addWidget(textColumn, 1, Qt::AlignVCenter);

  auto* timeColumn = new QWidget();
  auto* t = new QVBoxLayout(timeColumn);
  t->setContentsMargins(0, 0, 0, 0);
  t->setSpacing(2);
  const QFont digits = SystemFont::of(10);  // the interface fonts' digits are all one width
  auto* timeLabel = label(time, digits, Role::muted, timeName);
  timeLabel->setAlignment(Qt::AlignRight);
  t->addWidget(timeLabel);
  if (hint) {
    auto* hintLabel = label(*hint, digits, Role::muted, hintName);
    hintLabel->setAlignment(Qt::AlignRight);
    t->addWidget(hintLabel);
  }
  timeColumn->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  h->addWidget(timeColumn, 0, Qt::AlignVCenter);
  return row;
}

SurfaceWidget* SurfaceViews::glyphChip(const std::optional<QString>& name, int side,
                                       const std::optional<QByteArray>& icon) {
  auto* chip = new SurfaceWidget();
  chip->setFixedSize(side, side);
  chip->setCornerRadius(6);
  auto* layout = new QVBoxLayout(chip);
  layout->setContentsMargins(0, 0, 0, 0);
  if (icon) {
    QPixmap image;
    // Bytes that do not decode as an image fall through to the initial letter. When they do
    // decode, the early return skips the closure below, so the chip gets no tinted fill.
    if (image.loadFromData(*icon)) {
      auto* view = new QLabel();
      view->setObjectName(iconName);
      view->setPixmap(image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
      view->setAlignment(Qt::AlignCenter);
      layout->addWidget(view);
      return chip;
    }
  }
  LayerPaint::keep(chip, [](QWidget* w, InkAppearance a) {
    static_cast<SurfaceWidget*>(w)->setFill(QtInk::color(Ink::line(a).withAlpha(0.45)));
  });
  // A name such as "notes" gives "N"; a missing or empty name gives an empty label on the tinted
  // chip.
  const QString initial = name && !name->isEmpty() ? name->left(1).toUpper() : QString();
  // The font size is truncated from 45% of the side: 20 gives 9. The lower bound of 1 matters for
  // tiny chips, where a side of 2 would give 0.
  auto* letter = label(initial, SystemFont::of(std::max(1, static_cast<int>(side * 0.45)), QFont::DemiBold),
                       Role::muted, initialName);
  letter->setAlignment(Qt::AlignCenter);
  layout->addWidget(letter);
  return chip;
}

QPushButton* SurfaceViews::pill(const QString& title, bool selected, bool enabled, std::function<void()> clicked) {
  auto* pill = new PillButton(title, selected, enabled);
  // An empty function is not connected, since calling one would throw. With the pill as context
  // object, the connection ends when the button is destroyed.
  if (clicked) QObject::connect(pill, &QPushButton::clicked, pill, [clicked = std::move(clicked)] { clicked(); });
  LayerPaint::keep(pill, [selected, enabled](QWidget* w, InkAppearance a) {
    // Disabled takes precedence over selected: a disabled pill has fill alpha 0.18, no border and
    // a muted title even when selected. An enabled selected pill has alpha 0.05, a 1.5 border and
    // an accent title. The state is captured at creation, so calling setEnabled later does not
    // change these colours.
    const double alpha = !enabled ? 0.18 : (selected ? 0.05 : 0.3);
    const bool bordered = enabled && selected;
    const auto ink = !enabled ? Ink::muted(a) : (selected ? Ink::accent(a) : Ink::text(a));
    static_cast<PillButton*>(w)->setColors(QtInk::color(Ink::line(a).withAlpha(alpha)), QtInk::color(Ink::accent(a)),
                                           bordered ? 1.5 : 0, QtInk::color(Ink::over(ink, Ink::surface(a))));
  });
  return pill;
}

}  // namespace morvelt::ui
