/*
 * Adapts row callbacks to a Qt list model, caching only the row count. reset and appended bring
 * that count up to date and notify the views, while data asks the callbacks for content each time.
 * The events are held by reference and must outlive the model.
 */
#include "MorveltApp/Ui/History/PanelListModel.h"

namespace morvelt::ui {

PanelListModel::PanelListModel(const app::ClipboardPanelView::Events& events, QObject* parent)
    : QAbstractListModel(parent), events_(events) {}

int PanelListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count_; }

Qt::ItemFlags PanelListModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

app::PanelRowDisplay PanelListModel::display(int row) const {
  if (row < 0 || row >= count_ || !events_.row) return {};
  return events_.row(row);
}

QVariant PanelListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= count_) return {};
  switch (role) {
    case Qt::DisplayRole: return QString::fromStdString(display(index.row()).title);
    case Qt::AccessibleTextRole: return QString::fromStdString(display(index.row()).accessibleLabel);
    case Qt::AccessibleDescriptionRole:
      return events_.accessibleValue ? QString::fromStdString(events_.accessibleValue(index.row())) : QString();
    default: return {};
  }
}

void PanelListModel::reset() {
  beginResetModel();
  // The count changes between the begin and end calls, as Qt requires; with no callback the list
  // is empty.
  count_ = events_.rowCount ? events_.rowCount() : 0;
  endResetModel();
}

void PanelListModel::appended(int first, int count) {
  // A page that does not start right at the known end means the counts disagree, so everything is
  // reloaded. With 50 rows, appended(50, 25) inserts rows 50 to 74.
  if (count <= 0 || first != count_) {
    reset();
    return;
  }
  beginInsertRows(QModelIndex(), first, first + count - 1);
  count_ += count;
  endInsertRows();
}

void PanelListModel::redraw() {
  // An empty list has no valid first or last index to announce.
  if (count_ > 0) emit dataChanged(index(0), index(count_ - 1));
}

}  // namespace morvelt::ui
