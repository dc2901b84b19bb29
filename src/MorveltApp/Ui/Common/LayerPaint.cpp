/*
 * Ties a paint closure to a widget through a named child object that also filters the widget's
 * events. Installing it runs the closure at once; later runs come from the event filter or from
 * the repaint functions, which find the child by its name.
 */
#include "MorveltApp/Ui/Common/LayerPaint.h"

#include <QApplication>
#include <QEvent>
#include <QObject>

#include "MorveltApp/Ui/Common/QtInk.h"

namespace morvelt::ui {
namespace {

constexpr const char* kName = "morvelt.layerPaint";

// Watches one widget's palette and style changes; a child of the widget, so it goes with it.
class PaintKeeper final : public QObject {
 public:
  PaintKeeper(QWidget* widget, LayerPaint::Paint paint) : QObject(widget), widget_(widget), paint_(std::move(paint)) {
    setObjectName(kName);
    widget->installEventFilter(this);
  }
  void run(app::InkAppearance appearance) {
    if (paint_) paint_(widget_, appearance);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget_ && (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)) {
      run(QtInk::current());
    }
    // The event is only observed, so the widget still handles its own palette or style change.
    return false;
  }

 private:
  QWidget* widget_;
  LayerPaint::Paint paint_;
};

// Looking at direct children only keeps a nested widget's keeper from being taken for this
// widget's.
PaintKeeper* keeperOf(QWidget* widget) { return widget->findChild<PaintKeeper*>(kName, Qt::FindDirectChildrenOnly); }

}  // namespace

void LayerPaint::keep(QWidget* widget, Paint paint) {
  if (widget == nullptr) return;
  if (auto* old = keeperOf(widget)) {
    widget->removeEventFilter(old);
    delete old;
  }
  auto* keeper = new PaintKeeper(widget, std::move(paint));
  keeper->run(QtInk::current());
}

void LayerPaint::repaint(QWidget* widget, app::InkAppearance appearance) {
  if (widget == nullptr) return;
  if (auto* keeper = keeperOf(widget)) keeper->run(appearance);
}

void LayerPaint::repaintAll(app::InkAppearance appearance) {
  for (QWidget* widget : QApplication::allWidgets()) {
    if (auto* keeper = keeperOf(widget)) keeper->run(appearance);
  }
}

}  // namespace morvelt::ui
