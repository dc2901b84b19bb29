/*
 * Presents the list view to assistive tools as a list with one child per model row. A factory
 * makes the list's interface, and child creates row interfaces on demand, remembering their ids by
 * position; childAt and focusChild find a row through the view and go through child as well.
 */
#include "MorveltApp/Ui/History/PanelListAccessible.h"

#include <mutex>

#include "MorveltApp/Ui/History/PanelListView.h"
#include "MorveltApp/Ui/History/PanelRowAccessible.h"

namespace morvelt::ui {
namespace {

QAccessibleInterface* accessibleOf(const QString&, QObject* object) {
  // Null for other objects lets Qt go on to its other factories.
  if (auto* list = dynamic_cast<PanelListView*>(object)) return new PanelListAccessible(list);
  return nullptr;
}

}  // namespace

PanelListAccessible::PanelListAccessible(PanelListView* list) : QAccessibleWidget(list, QAccessible::List) {}

PanelListAccessible::~PanelListAccessible() {
  // Registered rows belong to Qt's accessibility cache, so they are deleted there by id.
  for (const auto& [row, id] : rows_) QAccessible::deleteAccessibleInterface(id);
}

void PanelListAccessible::install() {
  static std::once_flag installed;
  std::call_once(installed, [] { QAccessible::installFactory(accessibleOf); });
}

// widget() is null once the view is gone, so callers check before using it.
PanelListView* PanelListAccessible::list() const { return static_cast<PanelListView*>(widget()); }

int PanelListAccessible::childCount() const {
  const PanelListView* view = list();
  return view != nullptr && view->model() != nullptr ? view->model()->rowCount() : 0;
}

QAccessibleInterface* PanelListAccessible::child(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  if (const auto found = rows_.find(index); found != rows_.end()) {
    // An id whose interface no longer exists gives null; the row is then made anew and its entry
    // replaced.
    if (QAccessibleInterface* row = QAccessible::accessibleInterface(found->second)) return row;
  }
  auto* row = new PanelRowAccessible(list(), index);
  rows_[index] = QAccessible::registerAccessibleInterface(row);
  return row;
}

int PanelListAccessible::indexOfChild(const QAccessibleInterface* child) const {
  const auto* row = dynamic_cast<const PanelRowAccessible*>(child);
  if (row == nullptr || !row->isValid()) return -1;
  return row->row();
}

QAccessibleInterface* PanelListAccessible::childAt(int x, int y) const {
  const PanelListView* view = list();
  if (view == nullptr) return nullptr;
  // indexAt expects viewport coordinates, while assistive tools ask in screen coordinates.
  const QPoint local = view->viewport()->mapFromGlobal(QPoint(x, y));
  const QModelIndex index = view->indexAt(local);
  return index.isValid() ? child(index.row()) : nullptr;
}

QAccessibleInterface* PanelListAccessible::focusChild() const {
  const PanelListView* view = list();
  if (view == nullptr || !view->currentIndex().isValid()) return nullptr;
  return child(view->currentIndex().row());
}

}  // namespace morvelt::ui
