#pragma once
// Draws one row of the history panel's list, 44 pixels high: a 29-pixel chip (the image's
// thumbnail, the source application's icon, or its initial on a tinted square), the title over
// the source's name, and the time over the paste hint at the right; the selected row and the
// marked rows on a tint, a pasted queue entry dimmed. Pictures that are not ready yet are asked
// for and drawn when they come.

#include <QFont>
#include <QStyledItemDelegate>

#include <set>

#include "MorveltApp/Ui/History/PanelImages.h"
#include "MorveltApp/Ui/History/PanelListModel.h"

namespace morvelt::ui {

class PanelRowDelegate final : public QStyledItemDelegate {
 public:
  static constexpr int rowHeight = 44;
  static constexpr int chipSide = 29;

  PanelRowDelegate(const PanelListModel& model, PanelImages& images, QObject* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // The rows drawn as marked.
  void setMarked(std::set<int> rows) { marked_ = std::move(rows); }

 private:
  const PanelListModel& model_;
  PanelImages& images_;
  std::set<int> marked_;
  QFont titleFont_;
  QFont smallFont_;
  QFont initialFont_;
};

}  // namespace morvelt::ui
