/*
 * Answers accessibility queries for one row by asking the list's model, selection and geometry at
 * the time of each call. Only a weak list pointer and a row number are stored, so the methods that
 * read the row check isValid first. Actions are passed to the list's callbacks with the row
 * number.
 */
#include "MorveltApp/Ui/History/PanelRowAccessible.h"

#include <QItemSelectionModel>

#include "MorveltApp/Ui/History/PanelListView.h"

namespace morvelt::ui {

PanelRowAccessible::PanelRowAccessible(PanelListView* list, int row) : list_(list), row_(row) {}

// The row count can shrink after this object is made, so validity is tested afresh at each call
// and not remembered.
bool PanelRowAccessible::isValid() const {
  return list_ && list_->model() != nullptr && row_ >= 0 && row_ < list_->model()->rowCount();
}

// A row is no QObject, so it is reached through the list's interface instead.
QObject* PanelRowAccessible::object() const { return nullptr; }

QAccessibleInterface* PanelRowAccessible::childAt(int, int) const { return nullptr; }

QAccessibleInterface* PanelRowAccessible::parent() const {
  return list_ ? QAccessible::queryAccessibleInterface(list_.data()) : nullptr;
}

QAccessibleInterface* PanelRowAccessible::child(int) const { return nullptr; }

int PanelRowAccessible::childCount() const { return 0; }

int PanelRowAccessible::indexOfChild(const QAccessibleInterface*) const { return -1; }

QString PanelRowAccessible::text(QAccessible::Text kind) const {
  if (!isValid()) return {};
  const QModelIndex index = list_->model()->index(row_, 0);
  switch (kind) {
    case QAccessible::Name: return index.data(Qt::AccessibleTextRole).toString();
    case QAccessible::Description: return index.data(Qt::AccessibleDescriptionRole).toString();
    default: return {};
  }
}

void PanelRowAccessible::setText(QAccessible::Text, const QString&) {}

QRect PanelRowAccessible::rect() const {
  if (!isValid()) return {};
  const QRect visual = list_->visualRect(list_->model()->index(row_, 0));
  if (!visual.isValid()) return {};
  // visualRect is in viewport coordinates, while accessibility clients expect screen coordinates.
  return QRect(list_->viewport()->mapToGlobal(visual.topLeft()), visual.size());
}

QAccessible::Role PanelRowAccessible::role() const { return QAccessible::ListItem; }

QAccessible::State PanelRowAccessible::state() const {
  QAccessible::State state;
  if (!isValid()) {
    state.invalid = true;
    return state;
  }
  state.selectable = true;
  if (const QItemSelectionModel* selection = list_->selectionModel()) {
    state.selected = selection->isRowSelected(row_, QModelIndex());
  }
  const QRect visual = list_->visualRect(list_->model()->index(row_, 0));
  // A row scrolled out of view still has a valid rectangle, so it must also be compared with the
  // viewport.
  state.invisible = !visual.isValid() || !list_->viewport()->rect().intersects(visual);
  state.offscreen = state.invisible;
  return state;
}

void* PanelRowAccessible::interface_cast(QAccessible::InterfaceType type) {
  // The cast has to come before the conversion to void*: with two base classes the action part
  // lies at a different address from the object's start.
  if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
  return nullptr;
}

QStringList PanelRowAccessible::actionNames() const {
  PanelListView* list = list_.data();
  // Without the callback the row offers no actions.
  if (list == nullptr || !isValid() || !list->rowActionNames) return {};
  return list->rowActionNames(row_);
}

// The names are already the titles shown to the user, so they need no translation here.
QString PanelRowAccessible::localizedActionName(const QString& name) const { return name; }

QString PanelRowAccessible::localizedActionDescription(const QString& name) const { return name; }

void PanelRowAccessible::doAction(const QString& name) {
  PanelListView* list = list_.data();
  // The name goes back exactly as actionNames gave it; the callback's result is not used.
  if (list != nullptr && isValid() && list->rowAction) list->rowAction(row_, name);
}

QStringList PanelRowAccessible::keyBindingsForAction(const QString&) const { return {}; }

}  // namespace morvelt::ui
