#pragma once
// The history panel's rows as a Qt item model: the rows live in the panel's controller, which
// the model reads through the view's events when the list draws them; the model keeps only
// their number, told by the controller's resets and appended pages. The delegate draws each
// row from `display`.

#include <QAbstractListModel>

#include <functional>
#include <string>

#include "MorveltApp/Core/History/ClipboardPanelView.h"
#include "MorveltApp/Core/History/PanelRowDisplay.h"

namespace morvelt::ui {

class PanelListModel final : public QAbstractListModel {
 public:
  explicit PanelListModel(const app::ClipboardPanelView::Events& events, QObject* parent = nullptr);

  [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
  [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;

  // What the row shows (nothing for a row outside the list).
  [[nodiscard]] app::PanelRowDisplay display(int row) const;

  void reset();
  void appended(int first, int count);
  // Every row is drawn again (its pictures arrived, the marks changed).
  void redraw();

 private:
  const app::ClipboardPanelView::Events& events_;
  int count_ = 0;
};

}  // namespace morvelt::ui
