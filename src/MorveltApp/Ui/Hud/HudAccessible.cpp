/*
 * Supplies the accessible object for the one top-level widget that bears the display's object
 * name, and reports it as invisible and offscreen.
 */
#include "MorveltApp/Ui/Hud/HudAccessible.h"

#include <QWidget>

namespace morvelt::ui {
namespace {

QAccessibleInterface* hudFactory(const QString& /*className*/, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (widget == nullptr || !widget->isWindow() || widget->objectName() != QLatin1String(HudAccessible::windowName)) {
    // Null leaves the widget to Qt's other accessibility factories.
    return nullptr;
  }
  return new HudAccessible(widget);
}

}  // namespace

void HudAccessible::install() {
  // The static's initialiser runs once, however many plates call this.
  static const bool installed = [] {
    QAccessible::installFactory(hudFactory);
    return true;
  }();
  (void)installed;
}

QAccessible::State HudAccessible::state() const {
  QAccessible::State hidden;
  hidden.invisible = true;
  hidden.offscreen = true;
  return hidden;
}

}  // namespace morvelt::ui
