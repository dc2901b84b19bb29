/*
 * Converts Ink colours to Qt and holds the application's appearance in two dynamic properties on
 * qApp. adopt writes the properties and follow clears them; both then set the application palette
 * and repaint the kept widgets. current reads the properties first and falls back to the palette's
 * window colour, so what it answers depends on which of the two ran last.
 */
#include "MorveltApp/Ui/Common/QtInk.h"

#include <QApplication>
#include <QVariant>
#include <algorithm>
#include <cmath>

#include "MorveltApp/Core/Appearance/Ink.h"
#include "MorveltApp/Ui/Common/LayerPaint.h"

namespace morvelt::ui {
namespace {

constexpr const char* kDarkProperty = "morvelt.appearance.dark";
constexpr const char* kContrastProperty = "morvelt.appearance.increaseContrast";

// Clamping comes before scaling, so out-of-range input still gives 0 to 255; 0.5 becomes 127.5 and
// rounds to 128.
int channel(double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

}  // namespace

QColor QtInk::color(app::InkColor ink) {
  return QColor(channel(ink.red), channel(ink.green), channel(ink.blue), channel(ink.alpha));
}

app::InkAppearance QtInk::current() {
  if (qApp != nullptr) {
    const QVariant dark = qApp->property(kDarkProperty);
    // Validity, not the value, tells whether an appearance was adopted: a stored false is a valid
    // light appearance.
    if (dark.isValid()) return app::InkAppearance{dark.toBool(), qApp->property(kContrastProperty).toBool()};
  }
  const QColor window = QGuiApplication::palette().color(QPalette::Window);
  return app::InkAppearance{window.lightness() < 128, false};
}

QPalette QtInk::palette(app::InkAppearance a) {
  using app::Ink;
  const QColor surface = color(Ink::surface(a));
  const QColor text = color(Ink::over(Ink::text(a), Ink::surface(a)));
  const QColor muted = color(Ink::over(Ink::muted(a), Ink::surface(a)));
  const QColor line = color(Ink::over(Ink::line(a), Ink::surface(a)));
  const QColor window = a.dark ? QColor(38, 38, 38) : QColor(236, 236, 236);
  const QColor accent = color(Ink::accent(a));
  QPalette p;
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, surface);
  p.setColor(QPalette::AlternateBase, a.dark ? surface.lighter(115) : surface.darker(104));
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::PlaceholderText, muted);
  p.setColor(QPalette::Button, window);
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::ToolTipBase, surface);
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::Mid, line);
  p.setColor(QPalette::Dark, line.darker(150));
  p.setColor(QPalette::Light, window.lighter(120));
  p.setColor(QPalette::Highlight, accent);
  p.setColor(QPalette::HighlightedText, a.dark ? QColor(0, 0, 0) : QColor(255, 255, 255));
  p.setColor(QPalette::Link, accent);
  p.setColor(QPalette::BrightText, a.dark ? QColor(255, 255, 255) : QColor(0, 0, 0));
  // Setting a role without a group writes it for every group, so the disabled colours must come
  // after the general ones.
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    p.setColor(QPalette::Disabled, role, muted);
  }
  return p;
}

void QtInk::adopt(app::InkAppearance a) {
  if (qApp == nullptr) return;
  // The properties go in before the palette, because setting the palette sends change events whose
  // paint closures ask current for the appearance.
  qApp->setProperty(kDarkProperty, a.dark);
  qApp->setProperty(kContrastProperty, a.increaseContrast);
  QApplication::setPalette(palette(a));
  LayerPaint::repaintAll(a);
}

void QtInk::follow(const QPalette& platform) {
  if (qApp == nullptr) return;
  // Setting an invalid QVariant removes a dynamic property, which sends current back to reading
  // the palette.
  qApp->setProperty(kDarkProperty, QVariant());
  qApp->setProperty(kContrastProperty, QVariant());
  QApplication::setPalette(platform);
  LayerPaint::repaintAll(current());
}

}  // namespace morvelt::ui
