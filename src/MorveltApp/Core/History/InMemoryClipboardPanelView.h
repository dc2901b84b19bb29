#pragma once
// The history panel's window without a window: it records what the controller told it (shown
// or not, where, the search text, the status line, the pills, the selection, the card) and
// plays the user (typing, keys, clicks, pills, another application taking the keyboard, the
// list scrolled to its end). For tests and console modes.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "MorveltApp/Core/History/ClipboardPanelView.h"

namespace morvelt::app {

class InMemoryClipboardPanelView final : public ClipboardPanelView {
 public:
  void setEvents(Events events) override { events_ = std::move(events); }
  void build() override { ++builds; }
  [[nodiscard]] bool isBuilt() const override { return builds > 0; }
  [[nodiscard]] bool isVisible() const override { return visible; }
  [[nodiscard]] ScreenRect frame() const override { return size; }
  [[nodiscard]] std::optional<ScreenRect> screenUnderPointer() const override { return screen; }
  void present(const std::optional<ScreenRect>& at) override {
    if (at) size = *at;
    presentedAt.push_back(at);
    visible = true;
  }
  void close() override {
    ++closes;
    visible = false;
    // Closing the active window takes its activation away, as a window manager does.
    if (events_.lostActivation) events_.lostActivation();
  }
  void setSearchText(const std::string& text) override { search = text; }
  [[nodiscard]] std::string searchText() const override { return search; }
  void setStatus(const std::string& text) override { status = text; }
  void setListLabel(const std::string& label) override { listLabel = label; }
  void setPills(const std::vector<PanelPill>& shown) override { pills = shown; }
  void rowsReset() override { ++resets; }
  void rowsAppended(int first, int count) override { appended.emplace_back(first, count); }
  void showSelection(std::optional<int> selected, const std::vector<int>& marked) override {
    shownSelection = selected;
    shownMarks = marked;
  }
  void showOverlay(const PanelOverlay& card) override { overlay = card; }
  void hideOverlay() override { overlay.reset(); }
  [[nodiscard]] std::optional<ScreenPoint> rowAnchor(int) const override { return std::nullopt; }
  [[nodiscard]] ScreenPoint pointer() const override { return {}; }
  // A row's menu: recorded, and answered by `menuPick` (nothing without one).
  [[nodiscard]] std::optional<std::size_t> chooseFromMenu(const std::vector<MenuItem>& items,
                                                          std::optional<ScreenPoint>) override {
    rowMenus.push_back(items);
    return menuPick ? menuPick(items) : std::nullopt;
  }
  // The transform menu: recorded, and answered by `transformPick` (nothing without one).
  [[nodiscard]] std::optional<TransformOption> chooseTransform(const std::vector<TransformMenuNode>& nodes,
                                                               std::optional<ScreenPoint>) override {
    transformMenus.push_back(nodes);
    return transformPick ? transformPick(nodes) : std::nullopt;
  }

  // --- The user ---
  // Types into the search field: its whole new text.
  void type(const std::string& text) {
    search = text;
    if (events_.query) events_.query(text);
  }
  // A key press by position and the panel's modifier flags; whether the panel took it.
  bool pressKey(std::uint16_t keyCode, std::uint64_t flags) { return events_.key && events_.key(keyCode, flags); }
  // A command the window made itself; whether it was handled.
  bool press(const PanelCommand& command) { return events_.command && events_.command(command); }
  void click(int row) {
    if (events_.select) events_.select(row);
  }
  void commandClick(int row) {
    if (events_.commandClick) events_.commandClick(row);
  }
  void doubleClick(int row) {
    if (events_.activate) events_.activate(row);
  }
  bool rowAction(int row, const PanelCommand& command) { return events_.rowAction && events_.rowAction(row, command); }
  // A right-click on a row; the menu key (no row).
  void rightClick(std::optional<int> row) {
    if (events_.rowMenu) events_.rowMenu(row, std::nullopt);
  }
  void pressPill(const PanelPill& pill) {
    if (events_.pill) events_.pill(pill);
  }
  void loseActivation() {
    if (events_.lostActivation) events_.lostActivation();
  }
  void scrollToEnd() {
    if (events_.nearEnd) events_.nearEnd();
  }
  [[nodiscard]] const Events& events() const noexcept { return events_; }
  // Every row as the list would draw it.
  [[nodiscard]] std::vector<PanelRowDisplay> rows() const {
    std::vector<PanelRowDisplay> out;
    const int count = events_.rowCount ? events_.rowCount() : 0;
    for (int i = 0; i < count; ++i) out.push_back(events_.row(i));
    return out;
  }
  [[nodiscard]] std::vector<std::string> titles() const {
    std::vector<std::string> out;
    for (const auto& row : rows()) out.push_back(row.title);
    return out;
  }

  int builds = 0;
  int closes = 0;
  bool visible = false;
  ScreenRect size{0, 0, 360, 480};
  std::optional<ScreenRect> screen = ScreenRect{0, 0, 1280, 800};
  std::vector<std::optional<ScreenRect>> presentedAt;
  std::string search;
  std::string status;
  std::string listLabel;
  std::vector<PanelPill> pills;
  int resets = 0;
  std::vector<std::pair<int, int>> appended;
  std::optional<int> shownSelection;
  std::vector<int> shownMarks;
  std::optional<PanelOverlay> overlay;
  std::vector<std::vector<TransformMenuNode>> transformMenus;
  std::function<std::optional<TransformOption>(const std::vector<TransformMenuNode>&)> transformPick;
  std::vector<std::vector<MenuItem>> rowMenus;
  std::function<std::optional<std::size_t>(const std::vector<MenuItem>&)> menuPick;

 private:
  Events events_;
};

}  // namespace morvelt::app
