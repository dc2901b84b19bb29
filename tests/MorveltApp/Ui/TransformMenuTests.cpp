// The transform menu as Qt builds it from the menu model's tree, and choosing from it.

#include <gtest/gtest.h>

#include <QAction>
#include <QKeyEvent>
#include <QTimer>

#include <vector>

#include "MorveltApp/Core/Libraries/InMemoryTransformMenuView.h"
#include "MorveltApp/Core/Libraries/TransformMenuModel.h"
#include "MorveltApp/Ui/Common/TransformMenu.h"
#include "QtTestApplication.h"

namespace morvelt::ui {
namespace {

using app::TransformMenuModel;
using app::TransformMenuNode;
using app::TransformPath;

// The option items of a menu and its submenus, in order, as (title's first line, data, enabled).
struct Item {
  QString title;
  int tag;
  bool enabled;
};
// Walks the menu depth first, so a submenu's options come out at the place of the entry that opens
// it. That entry itself is not listed, and neither are separators or actions without data, such as
// headers, which is why positions here differ from positions in `menu.actions()`.
std::vector<Item> items(const QMenu& menu) {
  std::vector<Item> out;
  for (QAction* action : menu.actions()) {
    if (action->menu() != nullptr) {
      const auto inner = items(*action->menu());
      out.insert(out.end(), inner.begin(), inner.end());
    } else if (!action->isSeparator() && action->data().isValid()) {
      // Qt's line separator divides an option's title from its subtitle, so section 0 is the
      // title, or the whole text when there is no subtitle. The text is taken as the menu holds
      // it, with ampersands still doubled.
      out.push_back({action->text().section(QChar(0x2028), 0, 0), action->data().toInt(), action->isEnabled()});
    }
  }
  return out;
}

class TransformMenuTest : public ::testing::Test {
 protected:
  // Widgets need a QApplication, so it has to exist before a test builds its first QMenu.
  void SetUp() override { (void)test::qtApplication(); }
};

TEST_F(TransformMenuTest, AFullTreeTagsItsOptionsInTreeOrder) {
  const auto nodes = TransformMenuModel::build(R"({"a":1,"b":[2,3]})", {}, TransformPath::selection("Shift+Super+V"));
  const auto built = TransformMenu::menu(nodes);
  ASSERT_EQ(built.options.size(), 20u);
  const auto found = items(*built.menu);
  ASSERT_EQ(found.size(), 20u);
  for (std::size_t i = 0; i < found.size(); ++i) {
    // The tag is the option's index in `built.options`, which is how an action leads back to its
    // option. Numbering runs on through the submenus and does not start again in each.
    EXPECT_EQ(found[i].tag, static_cast<int>(i));
    // Comparing the raw titles works as long as none of them holds an ampersand, which the menu
    // text would double.
    EXPECT_EQ(found[i].title.toStdString(), built.options[i].title);
    EXPECT_EQ(found[i].enabled, built.options[i].enabled) << built.options[i].title;
  }
  // The converters first, then the cleanup group under its header, then the two submenus.
  EXPECT_EQ(built.options[0].title, TransformMenu::title(transform::BuiltinRecipe::base64Decode));
  // Index 7 means that seven options, 0 to 6, stand before the cleanup group. The group's header
  // takes no index.
  EXPECT_EQ(built.options[7].title, TransformMenu::title(transform::BuiltinRecipe::collapseSpaces));
  std::vector<QString> submenus;
  for (QAction* action : built.menu->actions()) {
    if (action->menu() != nullptr) submenus.push_back(action->text());
  }
  EXPECT_EQ(submenus.size(), 2u);
  // A result that cannot be typed over the selection is disabled and says why.
  const auto& pretty = built.options[4];
  EXPECT_EQ(pretty.title, TransformMenu::title(transform::BuiltinRecipe::jsonPretty));
  EXPECT_FALSE(found[4].enabled);
  EXPECT_EQ(pretty.subtitle, "more than one line — the Shift+Super+V panel will paste it");
}

TEST_F(TransformMenuTest, TheInMemoryViewPicksByTheSameIndexAsTheMenusTags) {
  const auto nodes = TransformMenuModel::build("one two", {}, TransformPath::panel());
  const auto built = TransformMenu::menu(nodes);
  app::InMemoryTransformMenuView view;
  for (std::size_t i = 0; i < built.options.size(); ++i) {
    view.pick = i;
    const auto picked = view.choose(nodes, app::TransformMenuView::Point{10, 20});
    if (built.options[i].enabled) {
      // The view has to count options just as the menu tags them, skipping headers and separators.
      // Otherwise a test that picks by index would choose another option than the real menu does.
      EXPECT_EQ(picked, built.options[i]) << i;
    } else {
      // Picking a disabled option answers nothing, the same as dismissing the menu.
      EXPECT_EQ(picked, std::nullopt) << i;
    }
  }
  view.pick.reset();
  EXPECT_EQ(view.choose(nodes, std::nullopt), std::nullopt);
  // One record for each pass of the loop and one for the call without a pick: asking is recorded
  // even when nothing is chosen.
  ASSERT_EQ(view.shown.size(), built.options.size() + 1);
  EXPECT_EQ(view.shown[0].at, (app::TransformMenuView::Point{10, 20}));
}

TEST_F(TransformMenuTest, AMergeTreeIsOneSubmenuOfFourEntries) {
  const auto nodes = TransformMenuModel::build("", {}, TransformPath::panel(), {"one", "two"});
  const auto built = TransformMenu::menu(nodes);
  // Asserted rather than expected, because the next line reads the first action and would fail on
  // an empty menu.
  ASSERT_EQ(built.menu->actions().size(), 1);
  ASSERT_NE(built.menu->actions()[0]->menu(), nullptr);
  const auto found = items(*built.menu);
  ASSERT_EQ(found.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(found[static_cast<std::size_t>(i)].tag, i);
}

TEST_F(TransformMenuTest, ADisabledOptionStaysDisabledAndANameWithAnAmpersandIsText) {
  app::TransformOption off;
  off.title = "Tom & Jerry";
  off.subtitle = "too long";
  off.enabled = false;
  app::TransformOption on;
  on.title = "Plain";
  on.enabled = true;
  // The actions are 0 the disabled option, 1 the separator, 2 the header and 3 the enabled option,
  // while the options alone are numbered 0 and 1.
  const auto built = TransformMenu::menu({TransformMenuNode::option(off), TransformMenuNode::separator(),
                                          TransformMenuNode::header("Mine"), TransformMenuNode::option(on)});
  const auto found = items(*built.menu);
  ASSERT_EQ(found.size(), 2u);
  // Qt reads a single ampersand in an action's text as the mark of a mnemonic, so the menu doubles
  // it to have it shown as a character.
  EXPECT_EQ(found[0].title, QStringLiteral("Tom && Jerry"));
  EXPECT_FALSE(found[0].enabled);
  EXPECT_TRUE(found[1].enabled);
  EXPECT_TRUE(built.menu->actions()[0]->text().contains(QChar(0x2028)));            // title and subtitle
  EXPECT_FALSE(built.menu->actions()[3]->text().contains(QChar(0x2028)));           // no subtitle line
  EXPECT_EQ(TransformMenu::picked(built, built.menu->actions()[1]), std::nullopt);  // the separator
  // The action at position 3 answers the second option, so the lookup goes by the action's tag and
  // not by its place in the menu.
  EXPECT_EQ(TransformMenu::picked(built, built.menu->actions()[3]), on);
}

// The menu on screen while `choose` runs.
QMenu* shownMenu() {
  // The active popup is asked for first. The search through visible top-level widgets is the
  // fallback, and null means that no menu is up yet or it has closed already.
  if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) return popup;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* menu = qobject_cast<QMenu*>(w); menu != nullptr && menu->isVisible()) return menu;
  }
  return nullptr;
}

TEST_F(TransformMenuTest, ChoosingAnswersTheOptionOrNothingWhenDismissed) {
  const auto nodes = TransformMenuModel::build("a  b", {}, TransformPath::selection("Shift+Super+V"));
  // Trigger the first enabled option once the menu shows.
  std::optional<QString> triggered;
  // `choose` returns only once the menu has gone, so whatever operates the menu must be queued
  // before the call and run from the event loop inside it.
  QTimer::singleShot(50, [&triggered] {
    QMenu* menu = shownMenu();
    if (menu == nullptr) return;
    for (QAction* action : menu->actions()) {
      if (action->isEnabled() && action->menu() == nullptr && action->data().isValid()) {
        // As the user would: the item highlighted, then Return.
        triggered = action->text();
        // Return acts on the highlighted item, so the action is made active before the key is
        // sent.
        menu->setActiveAction(action);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(menu, &enter);
        return;
      }
    }
  });
  // Whatever happens, the menu goes away.
  QTimer::singleShot(3000, [] {
    // The check for null matters: this timer is still pending after a menu that closed early, and
    // then usually finds nothing to close.
    if (QMenu* menu = shownMenu()) menu->close();
  });
  const auto chosen = TransformMenu::choose(nodes, 100, 400);
  ASSERT_TRUE(triggered);
  ASSERT_TRUE(chosen);
  EXPECT_TRUE(chosen->enabled);
  // Only the start is compared, as the action's text may go on with a subtitle after the title.
  EXPECT_TRUE(triggered->startsWith(QString::fromStdString(chosen->title)));

  bool dismissed = false;
  QTimer::singleShot(50, [&dismissed] {
    if (QMenu* menu = shownMenu()) {
      QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(menu, &escape);
      dismissed = true;
    }
  });
  QTimer::singleShot(3000, [] {
    if (QMenu* menu = shownMenu()) menu->close();
  });
  EXPECT_EQ(TransformMenu::choose(nodes, 100, 400), std::nullopt);
  // An empty answer alone would not show that Escape was sent: the closing timer ends the menu
  // with no choice too.
  EXPECT_TRUE(dismissed);
}

}  // namespace
}  // namespace morvelt::ui
