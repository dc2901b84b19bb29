/*
 * Shows either a scaled icon or a coloured initial in a fixed square, decided once in the
 * constructor.
 */
#include "MorveltApp/Ui/AppRules/GlyphChip.h"

#include <QPixmap>

#include "MorveltApp/Ui/Settings/PaneStyle.h"

namespace morvelt::ui {

GlyphChip::GlyphChip(const QString& name, int side, const std::optional<std::vector<std::uint8_t>>& png,
                     QWidget* parent)
    : QLabel(parent) {
  setFixedSize(side, side);
  setAlignment(Qt::AlignCenter);
  QPixmap pixmap;
  // Missing, empty or undecodable data all fall through to the initial.
  if (png && !png->empty() && pixmap.loadFromData(png->data(), static_cast<uint>(png->size()), "PNG")) {
    // A 48 × 24 image in a chip of 24 becomes 24 × 12 and is centred.
    setPixmap(pixmap.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    showsIcon_ = true;
    return;
  }
  const auto trimmed = name.trimmed();
  setText(trimmed.isEmpty() ? QString() : QString(trimmed.front()).toUpper());
  QFont font = this->font();
  // A side of 24 gives 10 pixels; the floor of 1 matters for tiny sides, as Qt refuses a pixel
  // size of 0.
  font.setPixelSize(std::max(1, static_cast<int>(side * 0.45)));
  font.setWeight(QFont::DemiBold);
  setFont(font);
  const auto dim = PaneStyle::secondaryText(palette());
  const auto fill = palette().color(QPalette::AlternateBase);
  setStyleSheet(
      QStringLiteral("QLabel { border-radius: 6px; background: %1; color: %2; }").arg(fill.name(), dim.name()));
}

}  // namespace morvelt::ui
