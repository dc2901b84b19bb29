/*
 * Checks how menu rows turn into Qt actions and when the tray item puts new rows in place.
 * `TrayMenu::fill` builds the actions at once, but a chosen row's action runs later, from the
 * event loop. `TrayStatusItem::setMenu` only keeps the rows: the menu is rebuilt when the loop
 * next runs, or after it closes if it is open. The tests therefore run the queued events between a
 * step and the check of its effect, and some also check that nothing has happened before that.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <filesystem>

#include "MorveltApp/Core/Menu/MenuRow.h"
#include "MorveltApp/Ui/Tray/TrayMenu.h"
#include "MorveltApp/Ui/Tray/TrayStatusItem.h"
#include "MorveltApp/Ui/UiTestApplication.h"
#include "support/TempFolder.h"

namespace morvelt::ui {
namespace {

using app::MenuRow;

// Encodes a small image in memory, so the icon test needs no file. The bytes are copied into a
// shared vector that outlives the local buffer.
std::shared_ptr<const std::vector<std::uint8_t>> redSquarePNG() {
  QImage image(8, 8, QImage::Format_ARGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
}

// The menu's actions, separators as "—".
std::vector<QString> texts(const QMenu& menu) {
  std::vector<QString> out;
  for (const QAction* action : menu.actions())
    out.push_back(action->isSeparator() ? QStringLiteral("—") : action->text());
  return out;
}

class TrayMenuTest : public ::testing::Test {
 protected:
  // The application must exist before the first QMenu or tray item is made.
  void SetUp() override { test::uiTestApplication(); }
};

TEST_F(TrayMenuTest, RowsBecomeActionsWithTheirStatesChordsAndSubmenus) {
  MenuRow paused = MenuRow::item("Resume (15 min left)", [] {});
  paused.checked = true;
  MenuRow correct = MenuRow::item("Correct the selection", [] {});
  // Expected in the menu as "Ctrl+Alt+K", separated from the title by a tab, which puts it in Qt's
  // shortcut column.
  correct.chord = app::HotkeyBinding(0x28, app::HotkeyBinding::control | app::HotkeyBinding::option);
  correct.toolTip = "Corrects the selected text";
  MenuRow undo = MenuRow::item("Undo the correction", [] {});
  undo.enabled = false;
  MenuRow withImage = MenuRow::item("Terminal", [] {});
  withImage.iconPNG = redSquarePNG();
  MenuRow eagerness = MenuRow::menu("Eagerness", {MenuRow::item("Cautious", [] {}), MenuRow::item("Balanced", [] {})});
  eagerness.submenu[1].checked = true;
  const std::vector<MenuRow> rows = {
      MenuRow::info("ready · 3 languages · 3 layouts"),
      MenuRow::separator(),
      correct,
      undo,
      MenuRow::header("Clipboard"),
      withImage,
      MenuRow::item("Copy & Paste", [] {}),
      eagerness,
      MenuRow::separator(),
      paused,
  };

  QMenu menu;
  TrayMenu::fill(menu, rows, false);
  EXPECT_EQ(texts(menu), (std::vector<QString>{"ready · 3 languages · 3 layouts", "—",
                                               "Correct the selection\tCtrl+Alt+K", "Undo the correction", "Clipboard",
                                               "Terminal", "Copy && Paste", "Eagerness", "—", "Resume (15 min left)"}));
  // Separators count in these positions: 2 is the correction, 4 the header, 5 the row with the
  // image, 7 the submenu and 9 the checked row. A row added above shifts every index after it.
  const auto actions = menu.actions();
  EXPECT_FALSE(actions[0]->isEnabled());  // information row
  EXPECT_TRUE(actions[2]->isEnabled());
  EXPECT_EQ(actions[2]->toolTip(), QStringLiteral("Corrects the selected text"));
  EXPECT_FALSE(actions[3]->isEnabled());
  EXPECT_FALSE(actions[4]->isEnabled());  // header: bold, never chosen
  EXPECT_TRUE(actions[4]->font().bold());
  EXPECT_FALSE(actions[5]->icon().isNull());
  // A checked row has to be checkable as well, since Qt ignores `setChecked` on an action that is
  // not.
  EXPECT_TRUE(actions[9]->isCheckable() && actions[9]->isChecked());
  EXPECT_FALSE(actions[2]->isChecked());
  ASSERT_NE(actions[7]->menu(), nullptr);
  EXPECT_EQ(texts(*actions[7]->menu()), (std::vector<QString>{"Cautious", "Balanced"}));
  EXPECT_TRUE(actions[7]->menu()->actions()[1]->isChecked());

  // Filling again replaces everything, submenus included.
  QPointer<QMenu> oldSubmenu = actions[7]->menu();
  TrayMenu::fill(menu, {MenuRow::item("Quit", [] {})}, false);
  test::runQueuedEvents();
  EXPECT_EQ(texts(menu), (std::vector<QString>{"Quit"}));
  EXPECT_TRUE(oldSubmenu.isNull());
}

TEST_F(TrayMenuTest, AChosenRowRunsAfterQtHasLeftTheMenuSignal) {
  int ran = 0;
  QMenu menu;
  TrayMenu::fill(menu, {MenuRow::item("Pause for 15 min", [&] { ++ran; })}, false);
  // `trigger` emits the action's signal before it returns, so a count still at 0 shows that the
  // row's callback was put off. That delay lets a callback replace the menu without destroying the
  // QAction whose signal is still being delivered.
  menu.actions()[0]->trigger();
  EXPECT_EQ(ran, 0);  // not inside the signal
  test::runQueuedEvents();
  EXPECT_EQ(ran, 1);
}

TEST_F(TrayMenuTest, AClipboardItemPastesOnAClickAndOffersItsAlternatesInASubmenu) {
  std::vector<std::string> ran;
  // The row and its "Paste" alternate both record "paste", so the list tells how many times
  // something was pasted, not which of the two did it.
  MenuRow item = MenuRow::item("copied text", [&] { ran.push_back("paste"); });
  item.trailing = "5 min";
  item.symbol = "glyph.chip";
  item.toolTip = "copied text, all of it";
  item.submenu = {MenuRow::item("Paste", [&] { ran.push_back("paste"); }),
                  MenuRow::item("View in Full…", [&] { ran.push_back("view"); }),
                  MenuRow::item("Delete: copied text", [&] { ran.push_back("delete"); })};
  QMenu menu;
  TrayMenu::fill(menu, {MenuRow::item("Show History…", [] {}), item}, false);
  // The age stands in the shortcut column, the alternates in the row's submenu.
  EXPECT_EQ(texts(menu), (std::vector<QString>{"Show History…", "copied text\t5 min"}));
  QAction* row = menu.actions()[1];
  ASSERT_NE(row->menu(), nullptr);
  EXPECT_EQ(texts(*row->menu()), (std::vector<QString>{"Paste", "View in Full…", "Delete: copied text"}));
  EXPECT_FALSE(row->icon().isNull());
  EXPECT_EQ(row->toolTip(), QStringLiteral("copied text, all of it"));

  // A click on the row itself pastes (QMenu alone would only open the submenu) and closes the
  // menu.
  menu.popup(QPoint(0, 0));
  test::runQueuedEvents();
  const QPoint at = menu.actionGeometry(row).center();
  // Only the release is sent, without a press before it. The position is given both in the menu's
  // coordinates and in the screen's, and no button is held any more once the left one is released.
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), menu.mapToGlobal(QPointF(at)), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&menu, &release);
  test::runQueuedEvents();
  // Exactly one entry: the click neither runs the action twice nor sets off an alternate as well.
  EXPECT_EQ(ran, std::vector<std::string>{"paste"});
  EXPECT_FALSE(menu.isVisible());
  // The submenu's rows run their own actions.
  row->menu()->actions()[2]->trigger();
  test::runQueuedEvents();
  EXPECT_EQ(ran, (std::vector<std::string>{"paste", "delete"}));
}

TEST_F(TrayMenuTest, TheStatusItemRebuildsFromTheLoopWithTheNewestRows) {
  TrayStatusItem item;
  int pauses = 0;
  // The row's own action hands over new rows, as a pause does.
  std::function<void()> pause;
  // Captures by reference, so `item` and `pauses` must outlive every row that holds a copy of this
  // function; both are locals of the test.
  pause = [&] {
    ++pauses;
    MenuRow resume = MenuRow::item("Resume (15 min left)", [] {});
    resume.checked = true;
    item.setMenu({resume, MenuRow::separator(), MenuRow::item("Quit", [] {})});
  };
  item.setMenu({MenuRow::info("starting…")});
  // Replaces the rows of the call before it while those are still waiting, so the first rebuild
  // shows "ready" and "starting…" never reaches the menu.
  item.setMenu({MenuRow::info("ready"), MenuRow::item("Pause for 15 min", pause)});
  EXPECT_TRUE(item.rebuildPending());
  EXPECT_TRUE(item.menu().actions().isEmpty());  // nothing until the loop runs
  test::runQueuedEvents();
  EXPECT_FALSE(item.rebuildPending());
  ASSERT_EQ(texts(item.menu()), (std::vector<QString>{"ready", "Pause for 15 min"}));

  item.menu().actions()[1]->trigger();
  // One run of the loop covers two steps: the row's delayed callback, and the rebuild that this
  // callback asks for through `setMenu`.
  test::runQueuedEvents();
  EXPECT_EQ(pauses, 1);
  EXPECT_EQ(texts(item.menu()), (std::vector<QString>{"Resume (15 min left)", "—", "Quit"}));
  EXPECT_TRUE(item.menu().actions()[0]->isChecked());
}

// Rows that come while the menu is open (a copy every 100 ms) wait until it closes: the row the
// user went to with the keys stays, Return chooses it, and the new rows are there the next time.
TEST_F(TrayMenuTest, AnOpenMenuKeepsItsRowsAndTheUsersPlaceUntilItCloses) {
  TrayStatusItem item;
  int quits = 0;
  const auto rows = [&](const std::string& newest) {
    return std::vector<MenuRow>{MenuRow::info(newest), MenuRow::separator(), MenuRow::item("Quit", [&] { ++quits; })};
  };
  item.setMenu(rows("copy 1"));
  test::runQueuedEvents();
  QMenu& menu = item.menu();
  menu.popup(QPoint(0, 0));
  test::runQueuedEvents();
  ASSERT_TRUE(menu.isVisible());
  // This pointer is good only until the menu is rebuilt, which deletes the action. The test uses
  // it last while the menu is still open.
  QAction* quit = menu.actions()[2];
  menu.setActiveAction(quit);
  // Four updates arrive, and the loop runs after each, so every one has its chance to disturb the
  // open menu. Only "copy 5" has to be kept, as each set of rows replaces the one waiting.
  for (int copy = 2; copy <= 5; ++copy) {
    item.setMenu(rows("copy " + std::to_string(copy)));
    test::runQueuedEvents();
  }
  EXPECT_TRUE(item.rebuildPending());
  EXPECT_EQ(texts(menu), (std::vector<QString>{"copy 1", "—", "Quit"}));
  // The same QAction object is still active, so the rows were left alone and not rebuilt with
  // equal titles.
  EXPECT_EQ(menu.activeAction(), quit);

  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(&menu, &enter);
  // Return runs the old row's callback and closes the menu, and the waiting rows go in afterwards.
  // The choice is therefore made from the rows the user saw.
  test::runQueuedEvents();
  EXPECT_EQ(quits, 1);
  EXPECT_FALSE(menu.isVisible());
  EXPECT_FALSE(item.rebuildPending());
  EXPECT_EQ(texts(menu), (std::vector<QString>{"copy 5", "—", "Quit"}));
}

TEST_F(TrayMenuTest, IconsComeFromTheIconFolderAndFallBackToText) {
  TrayStatusItem shipped(std::filesystem::path(MORVELT_SOURCE_DIR) / "resources" / "icon");
  for (const auto symbol : {app::StatusSymbol::menubar, app::StatusSymbol::checkmark, app::StatusSymbol::pauseCircle,
                            app::StatusSymbol::exclamationTriangle, app::StatusSymbol::lockFill}) {
    shipped.setIcon(symbol, "Mv");
    EXPECT_FALSE(shipped.showsTextFallback()) << app::resourceName(symbol);
    EXPECT_FALSE(shipped.icon().isNull());
    // Each symbol must offer five sizes; a missing one shows up here even though the icon as a
    // whole still loads.
    EXPECT_EQ(shipped.icon().availableSizes().size(), 5u) << app::resourceName(symbol);
  }

  testing::TempFolder empty;
  // With no icon files in the folder, the given text stands in for the symbol. The icon is still
  // not null, so the tray has something to show.
  TrayStatusItem missing(empty.path());
  missing.setIcon(app::StatusSymbol::menubar, "Mv");
  EXPECT_TRUE(missing.showsTextFallback());
  EXPECT_FALSE(missing.icon().isNull());
  // No tray on this platform: the item has no place on the screen.
  EXPECT_FALSE(missing.frame().has_value());
}

}  // namespace
}  // namespace morvelt::ui
