#pragma once
// The history panel's window as its controller reaches it: a window that opens in front and
// takes the keyboard (the application that was in front stays the paste target), with the
// search field, the filter pills, the list of rows, the status line and at most one overlay
// card. The controller decides everything; the window shows what it is told and reports what
// the user does through `Events`. Rows are read from the controller when they are drawn
// (`Events::rowCount`, `Events::row`), so the window holds no copy of them.
//
// The Qt window implements it (Ui/History/QtClipboardPanelView); InMemoryClipboardPanelView
// records what it was told and plays the user in tests. Main thread; geometry in bottom-left
// screen coordinates.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ClipCore/ClipItem.h"
#include "MorveltApp/Core/History/PanelCommand.h"
#include "MorveltApp/Core/History/PanelOverlay.h"
#include "MorveltApp/Core/History/PanelPill.h"
#include "MorveltApp/Core/History/PanelRowDisplay.h"
#include "MorveltApp/Core/Libraries/TransformMenuNode.h"
#include "MorveltApp/Core/Libraries/TransformOption.h"
#include "Platform/Base/ScreenPoint.h"
#include "Platform/Base/ScreenRect.h"

namespace morvelt::app {

class ClipboardPanelView {
 public:
  template <class T>
  using Reply = std::function<void(T)>;

  // What the window reports and asks; set once by the controller before `build`.
  struct Events {
    // A key press in the search field or the list, by position (a virtual key code) and with
    // the panel's modifier flags; whether it was taken (a key that was not goes on to the
    // search field or the list as usual).
    std::function<bool(std::uint16_t keyCode, std::uint64_t modifierFlags)> key;
    // A command the window made itself (a double click, a row's accessibility action).
    std::function<bool(const PanelCommand&)> command;
    // The search field's text after the user changed it.
    std::function<void(const std::string&)> query;
    // The user selected one row in the list (a click, the list's own keys).
    std::function<void(int row)> select;
    // A click with Ctrl (the panel's Command) on a row.
    std::function<void(int row)> commandClick;
    // A double click on a row.
    std::function<void(int row)> activate;
    // A screen reader's action on a row: the row becomes the selection, then the command.
    std::function<bool(int row, const PanelCommand& command)> rowAction;
    // The row menu asked for: a right-click on a row (with the click's point), or the menu key
    // (no row: the selected one's, under it).
    std::function<void(std::optional<int> row, std::optional<ScreenPoint> at)> rowMenu;
    // A filter pill was pressed.
    std::function<void(const PanelPill& pill)> pill;
    // The window stopped being the active window (another application took the keyboard).
    std::function<void()> lostActivation;
    // The list was scrolled near its last row: more rows are welcome.
    std::function<void()> nearEnd;
    // The rows to draw, and what a screen reader hears of a row beyond its name (its state and
    // subtitle) and can do on it.
    std::function<int()> rowCount;
    std::function<PanelRowDisplay(int row)> row;
    std::function<std::string(int row)> accessibleValue;
    std::function<std::vector<std::pair<std::string, PanelCommand>>(int row)> rowActions;
    // A row's thumbnail and a source application's icon (PNG), read when a row comes into view.
    std::function<void(const std::string& itemID, Reply<std::optional<clip::Bytes>> reply)> thumbnail;
    std::function<void(const std::string& bundleID, Reply<std::optional<clip::Bytes>> reply)> icon;
  };

  // One entry of a row's menu.
  struct MenuItem {
    std::string title;
    bool enabled = true;
    friend bool operator==(const MenuItem&, const MenuItem&) = default;
  };

  virtual ~ClipboardPanelView() = default;

  virtual void setEvents(Events events) = 0;
  // Makes the window and its views; once.
  virtual void build() = 0;
  [[nodiscard]] virtual bool isBuilt() const = 0;
  [[nodiscard]] virtual bool isVisible() const = 0;

  // The window's size now (the size the user gave it, else its first size).
  [[nodiscard]] virtual ScreenRect frame() const = 0;
  // The visible frame (without panels and docks) of the screen under the pointer, else of the
  // primary screen; nothing without screens.
  [[nodiscard]] virtual std::optional<ScreenRect> screenUnderPointer() const = 0;
  // Shows the window at the frame (where it is without one), in front of every window, active
  // and with the keyboard in the search field.
  virtual void present(const std::optional<ScreenRect>& frame) = 0;
  // Hides the window.
  virtual void close() = 0;

  virtual void setSearchText(const std::string& text) = 0;
  [[nodiscard]] virtual std::string searchText() const = 0;
  virtual void setStatus(const std::string& text) = 0;
  // The list's accessible name ("Clipboard history", "Snippets").
  virtual void setListLabel(const std::string& label) = 0;
  virtual void setPills(const std::vector<PanelPill>& pills) = 0;

  // Every row may have changed (and their number).
  virtual void rowsReset() = 0;
  // `count` rows were added after the first `first` rows.
  virtual void rowsAppended(int first, int count) = 0;
  // Shows the selection: the marked rows when there are any, else the selected row alone;
  // the selected row scrolled into view.
  virtual void showSelection(std::optional<int> selected, const std::vector<int>& marked) = 0;

  // Lays a card over the panel (replacing any), or takes it away.
  virtual void showOverlay(const PanelOverlay& overlay) = 0;
  virtual void hideOverlay() = 0;

  // The point a menu for a row opens at (the row's lower-left corner); nothing when the row
  // is not on screen.
  [[nodiscard]] virtual std::optional<ScreenPoint> rowAnchor(int row) const = 0;
  [[nodiscard]] virtual ScreenPoint pointer() const = 0;

  // Pops a row's menu up with its top-left corner at the point (at the pointer without one) and
  // returns once it closed: the position of the entry chosen, or nothing.
  [[nodiscard]] virtual std::optional<std::size_t> chooseFromMenu(const std::vector<MenuItem>& items,
                                                                  std::optional<ScreenPoint> at) = 0;
  // Pops the transform menu up over the panel with its top-left corner at the point (at the
  // pointer without one) and returns once it closed: the entry chosen, or nothing.
  [[nodiscard]] virtual std::optional<TransformOption> chooseTransform(const std::vector<TransformMenuNode>& nodes,
                                                                       std::optional<ScreenPoint> at) = 0;
};

}  // namespace morvelt::app
