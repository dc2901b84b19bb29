#include "MorveltApp/Ui/History/PanelListView.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include "MorveltApp/Ui/History/PanelListAccessible.h"
#include "MorveltApp/Ui/History/PanelRowDelegate.h"

namespace morvelt::ui {

PanelListView::PanelListView(QWidget* parent) : QListView(parent) {
  PanelListAccessible::install();
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setFrameShape(QFrame::NoFrame);
  setMouseTracking(false);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) { scrolled(value); });
  // Rows that do not fill the list ask for more at once; otherwise only scrolling does (a search
  // typed letter by letter reads its first page only, and the store stays free for the next).
  connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int maximum) {
    if (maximum == 0) scrolled(0);
  });
}

void PanelListView::scrolled(int value) {
  const QScrollBar* bar = verticalScrollBar();
  if (bar->maximum() - value <= nearEndRows * PanelRowDelegate::rowHeight && onNearEnd && model() != nullptr &&
      model()->rowCount() > 0 && isVisible()) {
    onNearEnd();
  }
}

void PanelListView::mousePressEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  if (event->modifiers().testFlag(Qt::ControlModifier)) {
    // A mark: the list's own selection stays as the panel shows it.
    if (index.isValid() && onCommandClick) onCommandClick(index.row());
    event->accept();
    return;
  }
  if (event->button() != Qt::LeftButton) {
    // A right-click chooses its row through the panel's controller (with the row menu), not
    // through the list's own selection.
    event->accept();
    return;
  }
  QListView::mousePressEvent(event);
  if (index.isValid() && onClick) onClick(index.row());
}

void PanelListView::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  if (!onRowMenu) return;
  if (event->reason() == QContextMenuEvent::Mouse) {
    const QModelIndex index = indexAt(event->pos());
    if (index.isValid()) onRowMenu(index.row(), event->globalPos());
    return;
  }
  onRowMenu(std::nullopt, std::nullopt);
}

void PanelListView::mouseDoubleClickEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  if (index.isValid() && event->button() == Qt::LeftButton && onDoubleClick) {
    onDoubleClick(index.row());
    event->accept();
    return;
  }
  QListView::mouseDoubleClickEvent(event);
}

}  // namespace morvelt::ui
