#include "MorveltApp/Ui/Common/QtAppearanceSource.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>

#include "MorveltApp/Ui/Common/QtInk.h"
#include "MorveltApp/Ui/Common/X11Compositor.h"

namespace morvelt::ui {

QtAppearanceSource::QtAppearanceSource(std::shared_ptr<AppearanceSource> desktop) : desktop_(std::move(desktop)) {
  platform_ = QGuiApplication::palette();
  if (qApp != nullptr) qApp->installEventFilter(this);
  if (desktop_) {
    QPointer<QtAppearanceSource> self(this);
    desktopWatch_ = desktop_->observe([self] {
      // From the desktop's thread to ours.
      QMetaObject::invokeMethod(
          qApp,
          [self] {
            if (self) self->update();
          },
          Qt::QueuedConnection);
    });
  }
  update();
}

QtAppearanceSource::~QtAppearanceSource() {
  desktopWatch_.reset();
  if (qApp != nullptr) qApp->removeEventFilter(this);
}

DesktopAppearance QtAppearanceSource::read() const {
  DesktopAppearance a = desktop_ ? desktop_->read() : DesktopAppearance{};
  if (!a.dark) a.dark = paletteDark_.load();
  if (!a.reduceTransparency) a.reduceTransparency = !compositing_.load();
  return a;
}

void QtAppearanceSource::update() {
  compositing_ = X11Compositor::running();
  const DesktopAppearance desktop = desktop_ ? desktop_->read() : DesktopAppearance{};
  const bool highContrast = desktop.highContrast.value_or(false);
  if (desktop.dark || highContrast) {
    const bool platformDark = platform_.color(QPalette::Window).lightness() < 128;
    const app::InkAppearance wanted{desktop.dark.value_or(platformDark), highContrast};
    if (!adopted_ || QtInk::current() != wanted) {
      adopting_ = true;
      QtInk::adopt(wanted);
      adopting_ = false;
      adopted_ = true;
    }
  } else if (adopted_) {
    // The desktop states no scheme any more and asks for no contrast: the palette forced
    // before would otherwise stay for the rest of the run.
    adopting_ = true;
    QtInk::follow(platform_);
    adopting_ = false;
    adopted_ = false;
  }
  paletteDark_ = QtInk::current().dark;
  observers_.notify();
}

bool QtAppearanceSource::eventFilter(QObject* watched, QEvent* event) {
  if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange && !adopting_) {
    // The platform's theme changed the palette: read it again, and keep it to come back to.
    if (!adopted_) platform_ = QGuiApplication::palette();
    paletteDark_ = QtInk::current().dark;
    observers_.notify();
  }
  return false;
}

}  // namespace morvelt::ui
