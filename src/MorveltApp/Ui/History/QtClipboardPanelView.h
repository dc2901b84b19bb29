#pragma once
// The history panel's window in Qt: the search field, the filter pills, the list of rows (a
// list view over the controller's rows, drawn by a delegate; pictures read and decoded only
// when their rows show), the status line, a size grip, and the card laid over it all. Keys
// typed in the search field or the list go to the controller by position first (so the
// panel's chords work under every layout); what it does not take goes on as usual, the editing
// chords (cut, copy, paste, select all, undo, redo) also by position. Geometry comes in the
// controller's bottom-left coordinates and is flipped here.

#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

#include "MorveltApp/Core/History/ClipboardPanelView.h"
#include "MorveltApp/Ui/History/PanelImages.h"
#include "MorveltApp/Ui/History/PanelListModel.h"
#include "MorveltApp/Ui/History/PanelListView.h"
#include "MorveltApp/Ui/History/PanelOverlayCard.h"
#include "MorveltApp/Ui/History/PanelPillStrip.h"
#include "MorveltApp/Ui/History/PanelRowDelegate.h"
#include "MorveltApp/Ui/History/PanelWindow.h"

namespace morvelt::ui {

class QtClipboardPanelView final : public QObject, public app::ClipboardPanelView {
 public:
  // The window's margins and the search field's place, which a card's header takes.
  static constexpr int searchTop = 12;

  QtClipboardPanelView();
  ~QtClipboardPanelView() override;
  QtClipboardPanelView(const QtClipboardPanelView&) = delete;
  QtClipboardPanelView& operator=(const QtClipboardPanelView&) = delete;

  void setEvents(Events events) override;
  void build() override;
  [[nodiscard]] bool isBuilt() const override { return window_ != nullptr; }
  [[nodiscard]] bool isVisible() const override;
  [[nodiscard]] ScreenRect frame() const override;
  [[nodiscard]] std::optional<ScreenRect> screenUnderPointer() const override;
  void present(const std::optional<ScreenRect>& frame) override;
  void close() override;
  void setSearchText(const std::string& text) override;
  [[nodiscard]] std::string searchText() const override;
  void setStatus(const std::string& text) override;
  void setListLabel(const std::string& label) override;
  void setPills(const std::vector<app::PanelPill>& pills) override;
  void rowsReset() override;
  void rowsAppended(int first, int count) override;
  void showSelection(std::optional<int> selected, const std::vector<int>& marked) override;
  void showOverlay(const app::PanelOverlay& overlay) override;
  void hideOverlay() override;
  [[nodiscard]] std::optional<ScreenPoint> rowAnchor(int row) const override;
  [[nodiscard]] ScreenPoint pointer() const override;
  [[nodiscard]] std::optional<std::size_t> chooseFromMenu(const std::vector<MenuItem>& items,
                                                          std::optional<ScreenPoint> at) override;
  [[nodiscard]] std::optional<app::TransformOption> chooseTransform(const std::vector<app::TransformMenuNode>& nodes,
                                                                    std::optional<ScreenPoint> at) override;

  // The parts, for those who look at them (tests, the screen renderer).
  [[nodiscard]] PanelWindow* window() const noexcept { return window_.get(); }
  [[nodiscard]] QLineEdit* searchField() const noexcept { return search_; }
  [[nodiscard]] PanelListView* list() const noexcept { return list_; }
  [[nodiscard]] PanelListModel* listModel() const noexcept { return model_; }
  [[nodiscard]] PanelPillStrip* pillStrip() const noexcept { return pills_; }
  [[nodiscard]] QLabel* statusLabel() const noexcept { return status_; }
  [[nodiscard]] PanelOverlayCard* card() const noexcept { return card_.data(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void resized();
  // The menu key, or a context menu asked for from the keyboard: the selected row's menu.
  void rowMenuFromKeyboard();
  void wireTabOrder();

  Events events_;
  std::unique_ptr<PanelWindow> window_;
  QLineEdit* search_ = nullptr;
  PanelPillStrip* pills_ = nullptr;
  PanelListView* list_ = nullptr;
  PanelListModel* model_ = nullptr;
  PanelRowDelegate* delegate_ = nullptr;
  std::unique_ptr<PanelImages> images_;
  QLabel* status_ = nullptr;
  QPointer<PanelOverlayCard> card_;
  bool syncing_ = false;
};

}  // namespace morvelt::ui
