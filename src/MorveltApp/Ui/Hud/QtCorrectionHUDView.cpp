/*
 * Shows a plate in a window of its own and translates between the controller's coordinates, which
 * count up from the primary screen's bottom left, and Qt's, which count down from the top left.
 * The controller's frame goes through toQt() on its way in; screens and pointer positions are
 * flipped on their way out, all around primaryOrigin(). window_ holds the current window or null,
 * and show() retires the previous one before making the next.
 */
#include "MorveltApp/Ui/Hud/QtCorrectionHUDView.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

#include "MorveltApp/Ui/Common/X11Compositor.h"
#include "MorveltApp/Ui/Hud/HudAccessible.h"
#include "MorveltApp/Ui/Hud/HudPlateView.h"

namespace morvelt::ui {
namespace {

QPoint primaryOrigin() {
  // QRect's bottom is the last row inside it, hence the added 1: a screen 1080 high at the top
  // gives 1079 + 1 = 1080.
  const QScreen* primary = QGuiApplication::primaryScreen();
  return primary != nullptr ? primary->geometry().bottomLeft() + QPoint(0, 1) : QPoint(0, 0);
}

}  // namespace

// The window has no parent that would delete it.
QtCorrectionHUDView::~QtCorrectionHUDView() { hide(); }

double QtCorrectionHUDView::primaryMaxY() { return static_cast<double>(primaryOrigin().y()); }

QRect QtCorrectionHUDView::toQt(const ScreenRect& r) {
  const QPoint origin = primaryOrigin();
  const int w = static_cast<int>(std::lround(r.width));
  const int h = static_cast<int>(std::lround(r.height));
  const int x = origin.x() + static_cast<int>(std::lround(r.x));
  // A rectangle's y is its lower edge here and its upper edge in Qt, so the height comes off too:
  // with the origin at 1080, y 200 and height 50 give 1080 - 200 - 50 = 830. fromQt() turns that
  // back into 1080 - (830 + 50) = 200.
  const int y = origin.y() - static_cast<int>(std::lround(r.y)) - h;
  return QRect(x, y, w, h);
}

ScreenRect QtCorrectionHUDView::fromQt(const QRect& r) {
  const QPoint origin = primaryOrigin();
  return ScreenRect{static_cast<double>(r.x() - origin.x()), static_cast<double>(origin.y() - (r.y() + r.height())),
                    static_cast<double>(r.width()), static_cast<double>(r.height())};
}

app::HUDGeometry::Size QtCorrectionHUDView::fittingSize(const app::HUDPlate& plate, const app::SurfaceStyle& style) {
  // Never shown; the appearance sets colours alone, so a default one does for measuring.
  HudPlateView measure(plate, style, app::InkAppearance{});
  const QSize size = measure.sizeHint().expandedTo(measure.minimumSizeHint());
  return {static_cast<double>(size.width()), static_cast<double>(size.height())};
}

void QtCorrectionHUDView::show(const app::HUDPlate& plate, const app::SurfaceStyle& style,
                               app::InkAppearance appearance, const ScreenRect& frame) {
  hide();
  HudAccessible::install();
  // Outside the window manager's hands: a manager frames even an undecorated window, and its
  // frame would catch the clicks that should pass through the plate.
  auto* window = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                          Qt::BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus |
                                          Qt::WindowTransparentForInput);
  window->setObjectName(HudAccessible::windowName);
  window->setAttribute(Qt::WA_ShowWithoutActivating);
  window->setAttribute(Qt::WA_X11NetWmWindowTypeNotification);
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setFocusPolicy(Qt::NoFocus);
  const bool translucent = X11Compositor::running();
  // Has to be set before the native window is created, which happens at the latest in show().
  if (translucent) window->setAttribute(Qt::WA_TranslucentBackground);
  auto* layout = new QVBoxLayout(window);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* plateView = new HudPlateView(plate, style, appearance, window);
  layout->addWidget(plateView);

  const QRect geometry = toQt(frame);
  window->setGeometry(geometry);
  if (!translucent) {
    // No compositor: an opaque window shaped like the plate.
    QPainterPath path;
    // The radius matches the plate's own corner radius of 10; the two must change together. The
    // mask is in window coordinates, so it starts at 0, 0.
    path.addRoundedRect(QRectF(0, 0, geometry.width(), geometry.height()), 10, 10);
    window->setMask(QRegion(path.toFillPolygon().toPolygon()));
  }
  window->show();
  window_ = window;
}

void QtCorrectionHUDView::hide() {
  if (window_) {
    QWidget* window = window_.data();
    // Cleared first, so window() is already null while the old window hides and waits for its
    // deletion.
    window_.clear();
    window->hide();
    window->deleteLater();
  }
}

bool QtCorrectionHUDView::isVisible() const {
  const QWidget* window = window_.data();
  return window != nullptr && window->isVisibleTo(nullptr);
}

void QtCorrectionHUDView::setIgnoresMouse(bool ignores) {
  // There is no native window to set the flag on before show() or after hide(); the call then does
  // nothing.
  if (!window_ || window_->windowHandle() == nullptr) return;
  // On the native window: changing the widget's flags would hide and re-create it.
  window_->windowHandle()->setFlag(Qt::WindowTransparentForInput, ignores);
}

std::vector<app::HUDScreen> QtCorrectionHUDView::screens() const {
  std::vector<app::HUDScreen> out;
  QList<QScreen*> list = QGuiApplication::screens();
  QScreen* primary = QGuiApplication::primaryScreen();
  // The primary screen goes first and the others keep Qt's order.
  if (primary != nullptr) {
    list.removeAll(primary);
    list.prepend(primary);
  }
  for (const QScreen* screen : list) {
    // Coordinates can be negative: beside a primary screen 1080 high, one 1200 high with the same
    // top has y 1080 - 1200 = -120.
    out.push_back(app::HUDScreen{fromQt(screen->geometry()), fromQt(screen->availableGeometry()), {}, {}});
  }
  return out;
}

Registration QtCorrectionHUDView::watchPointer(std::function<void(ScreenPoint)> moved) {
  // Without a parent: the returned Registration's action is what stops and deletes the timer.
  auto* timer = new QTimer();
  timer->setInterval(pointerInterval);
  // Every look, moved or not: resting on the plate is what makes it clickable.
  QObject::connect(timer, &QTimer::timeout, timer, [moved = std::move(moved)] {
    const QPoint p = QCursor::pos();
    const QPoint origin = primaryOrigin();
    // A point has no height to take off, unlike a rectangle: Qt's y 1079 on a screen 1080 high
    // becomes 1.
    moved(ScreenPoint{static_cast<double>(p.x() - origin.x()), static_cast<double>(origin.y() - p.y())});
  });
  timer->start();
  QPointer<QTimer> guard(timer);
  return Registration([guard] {
    if (guard) {
      guard->stop();
      // Deleted later, so the callback may drop the registration while the timer's own signal is
      // still running.
      guard->deleteLater();
    }
  });
}

}  // namespace morvelt::ui
