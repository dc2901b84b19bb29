#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <nlohmann/json.hpp>

#include "MorveltApp/Core/Settings/JsonFileSettings.h"
#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"
#include "UiFixtures.h"
#include "support/FileText.h"
#include "support/TempFolder.h"
#include "support/TinyLayout.h"

namespace morvelt::ui {
namespace {

using app::HotkeyBinding;
using app::HotkeyID;
using app::SettingsTab;
using testing::SettingsScene;

// A shown push button with that title (lists drawn again show their buttons at the next turn
// of the event loop).
QPushButton* button(QWidget* in, const QString& text) {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  for (auto* b : in->findChildren<QPushButton*>()) {
    if (b->text() == text && b->isVisible()) return b;
  }
  ADD_FAILURE() << "no button " << text.toStdString();
  static QPushButton none;
  return &none;
}

class SettingsWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::application();
    testing::useLanguage("en");
    testing::useTheme(false);
  }
  // Lets the windows lay themselves out (a wrapped label's height follows its width a pass later).
  static void settle() { QTest::qWait(20); }
};

TEST_F(SettingsWindow, OpensOnTheRememberedTabAndRemembersAChoiceOnly) {
  SettingsScene scene;
  scene.world.store->set("\"transforms\"", "settings.tab.v1");
  auto& window = scene.window();
  window.present();
  QApplication::setActiveWindow(&window);
  settle();
  EXPECT_EQ(window.currentTab(), SettingsTab::transforms);
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Morvelt Settings"));
  EXPECT_GE(window.width(), 520);
  EXPECT_EQ(window.minimumHeight(), 300);
  EXPECT_EQ(scene.world.store->data("settings.tab.v1"), "\"transforms\"");

  window.tabButton(SettingsTab::snippets)->click();
  EXPECT_EQ(window.currentTab(), SettingsTab::snippets);
  EXPECT_EQ(scene.world.store->data("settings.tab.v1"), "\"snippets\"");
  QTest::keyClick(&window, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(window.currentTab(), SettingsTab::general);
}

// A screen reader finds the tabs as page tabs of a page tab list, named by their titles and the
// open one selected (a checkable button would be read out as a check box), and opens one with
// its "press" action; a keyboard user with Space on the focused tab: either way the tab's page
// shows and the choice is remembered, as after a click.
TEST_F(SettingsWindow, ATabsAccessibleActionAndTheKeyboardShowItsPage) {
  SettingsScene scene;
  auto& window = scene.window();
  window.present();
  QApplication::setActiveWindow(&window);
  settle();
  const auto current = window.currentTab();
  const auto selected = [&](SettingsTab tab) {
    return QAccessible::queryAccessibleInterface(window.tabButton(tab))->state().selected;
  };
  for (auto it = app::allSettingsTabs.rbegin(); it != app::allSettingsTabs.rend(); ++it) {
    const SettingsTab tab = *it;
    if (tab == current) continue;
    SCOPED_TRACE(std::string(app::rawValue(tab)));
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(window.tabButton(tab));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->role(), QAccessible::PageTab);
    ASSERT_NE(button->parent(), nullptr);
    EXPECT_EQ(button->parent()->role(), QAccessible::PageTabList);
    EXPECT_EQ(button->text(QAccessible::Name), window.tabButton(tab)->text());
    EXPECT_FALSE(selected(tab));
    QAccessibleActionInterface* actions = button->actionInterface();
    ASSERT_NE(actions, nullptr);
    const QStringList names = actions->actionNames();
    ASSERT_TRUE(names.contains(QAccessibleActionInterface::pressAction()))
        << names.join(QStringLiteral(", ")).toStdString();
    actions->doAction(QAccessibleActionInterface::pressAction());
    settle();
    EXPECT_EQ(window.currentTab(), tab);
    EXPECT_TRUE(window.tabButton(tab)->isChecked());
    EXPECT_TRUE(selected(tab));
    EXPECT_EQ(scene.world.store->data("settings.tab.v1"), "\"" + std::string(app::rawValue(tab)) + "\"");
  }
  window.tabButton(current)->setFocus(Qt::TabFocusReason);
  QTest::keyClick(window.tabButton(current), Qt::Key_Space);
  settle();
  EXPECT_EQ(window.currentTab(), current);
}

TEST_F(SettingsWindow, EveryPaneStoresInSettingsJsonAtOnceAndReportsIt) {
  morvelt::testing::TempFolder folder;
  const auto path = folder.path() / "settings.json";
  testing::SettingsScene scene;
  // The scene's settings, kept in a real settings file this time.
  app::testing::PreferencesWorld world(std::make_shared<app::JsonFileSettings>(path));
  world.chains = scene.world.chains;
  auto controller = world.controller();
  controller->snippetSchedule = qtAfter;
  controller->makeView = PreferencesWindow::factory(HotkeyChordRecorder::factory());
  world.settings.setRetention({30, 100, 1'500'000, 7, 30});
  auto& window = static_cast<PreferencesWindow&>(controller->makeWindow());
  window.present();
  settle();
  const app::Settings reader(std::make_shared<app::JsonFileSettings>(path), layout::AggressivenessLevel::balanced(),
                             app::Settings::standardRetentionCeiling());

  // General.
  window.general()->layoutBox(std::string(layout::InputSourceID::us))->click();
  EXPECT_EQ(reader.excludedLayouts(), std::set<std::string>{std::string(layout::InputSourceID::us)});
  window.general()->layoutBox(std::string(layout::InputSourceID::ukrainianModern))->click();
  EXPECT_TRUE(window.general()->layoutBox(std::string(layout::InputSourceID::ukrainianModern))->isChecked());
  window.general()->moduleBox(app::ModuleChoice::clipboard)->click();
  EXPECT_EQ(reader.modules(), app::ModuleChoice::layout);
  window.general()->moduleBox(app::ModuleChoice::layout)->click();
  EXPECT_TRUE(window.general()->moduleBox(app::ModuleChoice::layout)->isChecked());
  EXPECT_EQ(world.changes, 3);  // a refused module still reports; a refused layout does not
  // A login change that fails says why under the checkbox.
  world.login.failNextCall({app::LoginItemService::Failure::Case::cannotWrite, "No space left on device"});
  window.general()->loginBox()->click();
  settle();
  EXPECT_FALSE(window.general()->loginBox()->isChecked());
  EXPECT_FALSE(window.general()->loginNote()->isHidden());
  EXPECT_TRUE(window.general()->loginNote()->text().contains("No space left on device"));
  world.changes -= 1;

  // Shortcuts: a chord recorded with the keyboard is stored and registered.
  window.selectTab(SettingsTab::shortcuts);
  auto* field = window.shortcuts()->recorder(HotkeyID::correct)->widget();
  QTest::mouseClick(field, Qt::LeftButton);
  QTest::keyClick(field, Qt::Key_J);
  EXPECT_EQ(window.shortcuts()->note(HotkeyID::correct)->text(), QStringLiteral("At least one modifier is needed"));
  EXPECT_FALSE(window.shortcuts()->note(HotkeyID::correct)->isHidden());
  QTest::keyClick(field, Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
  const HotkeyBinding ctrlAltJ{38, HotkeyBinding::control | HotkeyBinding::option};
  EXPECT_EQ(reader.binding(HotkeyID::correct), ctrlAltJ);
  EXPECT_EQ(world.registrar.registered().at(HotkeyID::correct), ctrlAltJ);
  EXPECT_TRUE(window.shortcuts()->note(HotkeyID::correct)->isHidden());
  EXPECT_EQ(world.changes, 4);
  // A chord another program holds is refused and the old one stays, with the reason in red.
  world.registrar.holdElsewhere({40, HotkeyBinding::control | HotkeyBinding::shift});
  QTest::mouseClick(field, Qt::LeftButton);
  QTest::keyClick(field, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(reader.binding(HotkeyID::correct), ctrlAltJ);
  EXPECT_TRUE(window.shortcuts()->note(HotkeyID::correct)->text().startsWith("The system refused to register it"));
  EXPECT_EQ(qobject_cast<QLineEdit*>(field)->text(), QStringLiteral("Ctrl+Alt+J"));

  // Clipboard: every field is stored as it reads; the unedited megabytes (1,500,000 bytes shown
  // as 1) store 1,000,000 bytes.
  window.selectTab(SettingsTab::clipboard);
  auto* days = window.clipboard()->field(app::ClipboardPane::Field::days);
  days->selectAll();
  QTest::keyClicks(days, "45");
  window.clipboard()->applyButton()->click();
  EXPECT_EQ(reader.retention(), (clip::RetentionPolicy{45, 100, 1'000'000, 7, 30}));
  EXPECT_EQ(window.clipboard()->field(app::ClipboardPane::Field::megabytes)->text(), QStringLiteral("1"));
  EXPECT_EQ(world.applied.back(), reader.retention());
  EXPECT_EQ(window.clipboard()->usageLabel()->text(), QStringLiteral("history unavailable"));
  window.clipboard()->engines()->setCurrentIndex(2);
  emit window.clipboard()->engines()->activated(2);
  EXPECT_EQ(reader.searchEngine(), app::SearchEngine::bing);

  // Exceptions.
  window.selectTab(SettingsTab::exceptions);
  QTest::keyClicks(window.exceptions()->wordField(), "ghbdsn");
  QTest::keyClick(window.exceptions()->wordField(), Qt::Key_Return);
  EXPECT_EQ(world.saveRulesCalls, 1);
  EXPECT_TRUE(window.exceptions()->wordField()->text().isEmpty());
  QTest::keyClicks(window.exceptions()->wordField(), "ghbdsn");
  button(window.exceptions(), "Add")->click();
  EXPECT_EQ(window.exceptions()->addError()->text(), QStringLiteral("that word is already an exception"));
  EXPECT_FALSE(window.exceptions()->addError()->isHidden());
  button(window.exceptions()->rules(), "Remove")->click();
  settle();
  EXPECT_EQ(world.saveRulesCalls, 2);
  EXPECT_TRUE(world.exceptions.rows().empty());

  // Transforms: a new chain opens; its step kind and the preview follow.
  window.selectTab(SettingsTab::transforms);
  button(window.transforms()->rows(), "New chain")->click();
  ASSERT_EQ(world.chains.size(), 4u);
  settle();
  button(window.transforms()->rows(), "Add step")->click();
  settle();
  auto* kind = window.transforms()->rows()->findChild<QComboBox*>();
  ASSERT_NE(kind, nullptr);
  kind->setCurrentIndex(app::TransformsPane::splitKind);
  emit kind->activated(app::TransformsPane::splitKind);
  EXPECT_EQ(world.chains[3].steps, std::vector{transform::TransformStep::split(",")});
  window.transforms()->previewInput()->setPlainText(QStringLiteral("a,b"));
  window.transforms()->refreshPreview();
  EXPECT_EQ(window.transforms()->previewOutput()->toPlainText(), QStringLiteral("a\nb"));
  const int before = world.changes;

  // Snippets: "+" saves at once; typing is saved half a second later.
  window.selectTab(SettingsTab::snippets);
  window.snippets()->addButton()->click();
  EXPECT_EQ(world.snippets.size(), 1u);
  QTest::keyClicks(window.snippets()->nameField(), "Hi");
  EXPECT_EQ(world.snippets[0].name, "");
  QTest::qWait(700);
  EXPECT_EQ(world.snippets[0].name, "Hi");
  EXPECT_EQ(world.changes, before);

  EXPECT_EQ(nlohmann::json::parse(morvelt::testing::fileText(path))["settings.tab.v1"], "snippets");
}

// "Start a new history…" only while the keyring has lost the history's key; its longer note
// fits in both languages. With MORVELT_SCREENSHOT_DIR set, the tab as drawn goes there.
TEST_F(SettingsWindow, TheClipboardTabOffersANewHistoryOnlyWhenTheKeyIsGone) {
  for (const std::string language : {"en", "uk"}) {
    for (const bool missing : {false, true}) {
      SCOPED_TRACE(language + (missing ? " missing" : " there"));
      testing::useLanguage(language);
      SettingsScene scene;
      scene.world.historyKeyMissing = missing;
      if (!missing) scene.world.lastSetAside = "/home/olena/.local/share/Morvelt/old-history-2025-01-15-103045";
      auto& window = scene.window();
      window.selectTab(SettingsTab::clipboard);
      window.present();
      settle();
      auto* start = window.clipboard()->newHistoryButton();
      EXPECT_EQ(start->isEnabled(), missing);
      EXPECT_EQ(utf8(start->text()), l10n::localized(app::textDomain, "Start a new history…"));
      auto* note = window.clipboard()->newHistoryNote();
      EXPECT_LE(note->heightForWidth(note->width()), note->height()) << utf8(note->text());
      EXPECT_EQ(utf8(note->text()).find("old-history-2025-01-15-103045") != std::string::npos, !missing);
      EXPECT_LE(start->fontMetrics().horizontalAdvance(start->text()) + 8, start->width());
      start->click();
      EXPECT_EQ(scene.world.newHistoryRequests, missing ? 1 : 0);
      if (const char* folder = std::getenv("MORVELT_SCREENSHOT_DIR"); folder != nullptr) {
        window.grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/settings-clipboard-") +
                               QString::fromStdString(missing ? "key-missing-" : "set-aside-") +
                               QString::fromStdString(language) + QStringLiteral(".png"),
                           "PNG");
      }
      // The key turns up missing, or a new history started, while the window is open.
      scene.world.historyKeyMissing = !missing;
      scene.world.lastSetAside = "/home/olena/.local/share/Morvelt/old-history-2025-01-16-090000";
      window.historyKeyChanged();
      EXPECT_EQ(start->isEnabled(), !missing);
      EXPECT_NE(utf8(note->text()).find("old-history-2025-01-16-090000"), std::string::npos);
      settle();
      EXPECT_LE(note->heightForWidth(note->width()), note->height()) << utf8(note->text());
      window.close();
    }
  }
  testing::useLanguage("en");
}

TEST_F(SettingsWindow, ClosingWithRefusedSnippetEditsWarnsAndKeepsThem) {
  SettingsScene scene;
  scene.world.snippetOutcome = app::LibrarySaveOutcome::notLoadedYet();
  auto& window = scene.window();
  window.present();
  window.selectTab(SettingsTab::snippets);
  window.snippets()->addButton()->click();
  EXPECT_FALSE(window.snippets()->saveNote()->isHidden());

  QString asked;
  bool answer = false;
  window.confirmClose = [&](const QString& warning) {
    asked = warning;
    return answer;
  };
  window.close();
  EXPECT_TRUE(asked.contains("snippets are still loading"));
  EXPECT_EQ(scene.controller->window(), &window);  // kept open
  EXPECT_FALSE(scene.controller->pendingSnippetEdits());

  answer = true;
  window.close();
  EXPECT_EQ(scene.controller->window(), nullptr);
  ASSERT_TRUE(scene.controller->pendingSnippetEdits());
  EXPECT_EQ(scene.controller->pendingSnippetEdits()->size(), 4u);

  // Reopened: the kept edits are back and saved as soon as the library takes them.
  scene.world.snippetOutcome = app::LibrarySaveOutcome::accepted();
  scene.controller->adoptStoredSnippets(scene.world.snippets);
  EXPECT_EQ(scene.world.snippets.size(), 4u);
  EXPECT_FALSE(scene.controller->pendingSnippetEdits());
}

TEST_F(SettingsWindow, ARowDraggedInTheSnippetListMovesTheSnippet) {
  SettingsScene scene;
  auto& window = scene.window();
  window.present();
  window.selectTab(SettingsTab::snippets);
  auto* list = window.snippets()->list();
  ASSERT_EQ(list->count(), 3);
  // A drop moves the row in the list's own model first, as a drag does.
  ASSERT_TRUE(list->model()->moveRow(QModelIndex(), 0, QModelIndex(), 3));
  settle();
  ASSERT_EQ(scene.world.snippets.size(), 3u);
  EXPECT_EQ(scene.world.snippets[2].name, "Greeting");
  EXPECT_EQ(list->item(2)->text(), QStringLiteral("Greeting"));
  EXPECT_EQ(list->currentRow(), 2);
}

// On its first display too, a long snippet name is cut before the "{}" badge of its fields: the
// list never scrolls sideways, and every row lies within its visible width.
TEST_F(SettingsWindow, ALongSnippetNameGivesWayToItsBadge) {
  SettingsScene scene;
  scene.world.snippets.insert(scene.world.snippets.begin(),
                              transform::Snippet{*Uuid::parse("0000abcd-0000-4000-8000-000000000019"),
                                                 "The answer to every customer who asks about the delivery dates",
                                                 "Dear {name}, your parcel leaves on {date}."});
  auto& window = scene.window();
  window.present();
  window.selectTab(SettingsTab::snippets);
  settle();
  auto* list = window.snippets()->list();
  ASSERT_EQ(list->count(), 4);
  EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
  EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
  for (int row = 0; row < list->count(); ++row) {
    EXPECT_LE(list->visualItemRect(list->item(row)).right(), list->viewport()->width()) << row;
  }
  // The badge is drawn at the row's visible end: its right edge is not the window's colour.
  const QImage picture = list->viewport()->grab().toImage();
  const QRect first = list->visualItemRect(list->item(0));
  const QColor background = picture.pixelColor(first.right() - 2, first.top() + 1);
  bool inked = false;
  for (int x = first.right() - 20; x < first.right() - 3 && !inked; ++x) {
    for (int y = first.top() + 2; y < first.bottom() - 1 && !inked; ++y) {
      inked = picture.pixelColor(x, y) != background;
    }
  }
  EXPECT_TRUE(inked) << "no badge at the end of the row";
}

// A layout reads as the desktop names it, also where a screen reader or a tooltip looks: never by
// the engine's identifier, and a modelled layout no installed one names goes by its XKB layout.
TEST_F(SettingsWindow, LayoutsGoByTheDesktopsNames) {
  SettingsScene scene;
  scene.world.installed.erase(scene.world.installed.begin() + 1);  // the Ukrainian one is gone
  auto& window = scene.window();
  window.present();
  settle();
  auto* us = window.general()->layoutBox(std::string(layout::InputSourceID::us));
  auto* ua = window.general()->layoutBox(std::string(layout::InputSourceID::ukrainianModern));
  ASSERT_NE(us, nullptr);
  ASSERT_NE(ua, nullptr);
  EXPECT_EQ(us->text(), QStringLiteral("English (US)"));
  EXPECT_EQ(ua->text(), QStringLiteral("ua"));
  for (auto* box : {us, ua}) {
    EXPECT_FALSE(box->toolTip().contains(QStringLiteral("com.apple"))) << box->toolTip().toStdString();
    EXPECT_FALSE(box->accessibleDescription().contains(QStringLiteral("com.apple")));
  }
}

// Settings open centred on the screen the user works on.
TEST_F(SettingsWindow, OpensCentredOnTheScreen) {
  SettingsScene scene;
  auto& window = scene.window();
  window.present();
  settle();
  const QRect area = window.screen()->availableGeometry();
  EXPECT_LE((window.geometry().center() - area.center()).manhattanLength(), 4)
      << window.geometry().center().x() << "," << window.geometry().center().y();
}

// The window opens with the keyboard on the first control on screen, and Tab goes down the
// pane from there: the layouts as listed ("English (US)" above "Russian", whose identifier sorts
// first), then the modules.
TEST_F(SettingsWindow, OpensWithTheFocusOnTheFirstControlOnScreen) {
  SettingsScene scene;
  scene.world.layouts.insert(scene.world.layouts.begin() + 1,
                             morvelt::testing::tinyTable(std::string(layout::InputSourceID::russianPC), {{0, "ф"}}));
  scene.world.installed.push_back({std::string(layout::InputSourceID::russianPC), "Russian", {}, true, true});
  auto& window = scene.window();
  ASSERT_EQ(window.currentTab(), app::SettingsTab::general);
  window.present();
  QApplication::setActiveWindow(&window);
  settle();
  const auto order = window.keyboardControls(app::SettingsTab::general);
  ASSERT_GE(order.size(), 3u);
  auto* focused = qobject_cast<QCheckBox*>(QApplication::focusWidget());
  ASSERT_NE(focused, nullptr);
  EXPECT_EQ(focused->text(), QStringLiteral("English (US)"));
  EXPECT_EQ(focused, order.front());
  for (std::size_t i = 1; i < order.size(); ++i) {
    EXPECT_LT(order[i - 1]->mapTo(&window, QPoint()).y(), order[i]->mapTo(&window, QPoint()).y()) << i;
  }
}

TEST_F(SettingsWindow, TabWalksEveryControlOfATabInItsOrder) {
  SettingsScene scene;
  auto& window = scene.window();
  window.present();
  QApplication::setActiveWindow(&window);
  settle();
  for (const auto tab : app::allSettingsTabs) {
    window.selectTab(tab);
    settle();
    const auto order = window.keyboardControls(tab);
    ASSERT_GE(order.size(), 1u) << app::rawValue(tab);
    order.front()->setFocus(Qt::TabFocusReason);
    settle();
    for (std::size_t i = 1; i < order.size(); ++i) {
      if (!order[i]->isVisible() || !order[i]->isEnabled()) continue;
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      EXPECT_EQ(QApplication::focusWidget(), order[i])
          << app::rawValue(tab) << " step " << i << ": " << QApplication::focusWidget()->metaObject()->className()
          << " " << QApplication::focusWidget()->objectName().toStdString() << " instead of "
          << order[i]->metaObject()->className();
    }
  }
}

// Every text on screen fits its control, in both languages: nothing is cut off.
TEST_F(SettingsWindow, NoTextIsCutInEitherLanguage) {
  for (const std::string language : {"en", "uk"}) {
    testing::useLanguage(language);
    SettingsScene scene;
    scene.controller->shortcuts().record(HotkeyID::clipboardPanel.defaultBinding(), HotkeyID::pasteNext);
    auto& window = scene.window();
    window.present();
    for (const auto tab : app::allSettingsTabs) {
      window.selectTab(tab);
      settle();
      for (auto* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisible()) continue;
        const auto where = language + " " + std::string(app::rawValue(tab)) + ": ";
        if (auto* label = qobject_cast<QLabel*>(widget); label && !label->text().isEmpty()) {
          if (label->wordWrap()) {
            EXPECT_LE(label->heightForWidth(label->width()), label->height())
                << where << utf8(label->text()) << " width " << label->width();
          } else {
            EXPECT_LE(label->sizeHint().width(), label->width()) << where << utf8(label->text());
          }
        }
        if (auto* b = qobject_cast<QPushButton*>(widget); b && !b->text().isEmpty()) {
          // A push button's size hint has a minimum width of its own: its text is what must fit.
          EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()) + 8, b->width()) << where << utf8(b->text());
        } else if (auto* other = qobject_cast<QAbstractButton*>(widget); other && !other->text().isEmpty()) {
          EXPECT_LE(other->sizeHint().width(), other->width()) << where << utf8(other->text());
        }
      }
    }
    window.close();
  }
  testing::useLanguage("en");
}

}  // namespace
}  // namespace morvelt::ui
