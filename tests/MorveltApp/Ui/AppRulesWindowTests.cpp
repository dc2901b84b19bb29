/*
 * Builds an App Rules window from a test scene, acts on its widgets in process, and checks the row
 * parts, the scene's rule tables and the controller's list of rows. A test presents the window and
 * calls settle() so Qt handles its pending events; after a change it settles again before reading
 * the result. Rows are looked up again by application id after a click, so the checks read what
 * the window shows now. Language and look are shared by the whole process, so they are set before
 * a scene is built, and tests that change them set them back.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QTest>

#include "MorveltApp/Core/Appearance/AppearanceTraits.h"
#include "MorveltApp/Core/Appearance/Ink.h"
#include "MorveltApp/Ui/Common/QtInk.h"
#include "MorveltApp/Ui/Common/SurfaceWidget.h"
#include "Platform/Base/InMemoryMainLoop.h"
#include "Platform/Session/InMemoryAppearanceSource.h"
#include "UiFixtures.h"

namespace morvelt::ui {
namespace {

using keytap::AppRuleState;
using testing::AppRulesScene;

// Language and theme are set before each test as well, because a failed ASSERT returns early and
// skips the restoring line at a test's end.
class AppRulesWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // This comes first because Qt allows widgets only once a QApplication exists.
    testing::application();
    testing::useLanguage("en");
    testing::useTheme(false);
  }
  static void settle() {
    // Handling one event can post others, such as a layout pass, so the queue is run several
    // times. Nothing here waits for a timer.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }
  // The ids come in the container's own order, which need not be the order on screen; the order of
  // rows is checked on the controller's list instead.
  static std::vector<std::string> ids(const AppRulesWindow& window) {
    std::vector<std::string> result;
    for (const auto& row : window.rows()) result.push_back(row.first);
    return result;
  }
};

TEST_F(AppRulesWindowTest, ListsRunningAndInstalledApplicationsWithTheirStates) {
  AppRulesScene scene;
  auto& window = scene.window();
  window.present();
  settle();
  EXPECT_EQ(window.windowTitle(), QStringLiteral("App Rules"));
  EXPECT_GE(window.width(), 648);
  EXPECT_EQ(window.minimumHeight(), 320);
  EXPECT_TRUE(window.captureNote()->isHidden());

  const auto& rows = window.rows();
  // The user's rules, installed shipped applications, then the recent ones.
  for (const char* id : {"org.telegram.desktop", "org.gnome.Terminal", "org.keepassxc.KeePassXC", "code", "firefox-esr",
                         "org.gnome.TextEditor", "org.gnome.Calculator"}) {
    EXPECT_TRUE(rows.contains(id)) << id;
  }
  const auto& terminal = rows.at("org.gnome.Terminal");
  // Segments are indexed by the numeric value of AppRuleState, so the order of the enumerators and
  // of the buttons must agree.
  EXPECT_TRUE(terminal.segments[static_cast<int>(AppRuleState::off)]->isChecked());
  EXPECT_FALSE(terminal.segments[static_cast<int>(AppRuleState::manual)]->isEnabled());
  EXPECT_FALSE(terminal.segments[static_cast<int>(AppRuleState::autoApply)]->isEnabled());
  const auto& keepass = rows.at("org.keepassxc.KeePassXC");
  EXPECT_FALSE(keepass.capture->isEnabled());
  EXPECT_EQ(keepass.capture->toolTip(), QStringLiteral("built in: never kept"));
  // Fatal on purpose, since notes[1] is read next.
  ASSERT_EQ(keepass.notes.size(), 2u);
  EXPECT_EQ(keepass.notes[1]->text(), QStringLiteral("built in: never kept"));
  EXPECT_FALSE(rows.at("org.telegram.desktop").capture->isChecked());
}

// Each row is a card of the shared surface views: light and dark repaint it as it stands, and
// the display options (high contrast) give it the strong border of 2 in the text colour.
TEST_F(AppRulesWindowTest, CardsFollowTheLookAndHighContrastStrengthensTheirBorders) {
  InMemoryMainLoop loop;
  InMemoryAppearanceSource desktop;
  app::AppearanceTraits traits(loop, desktop);
  AppRulesScene scene(&traits);
  auto& window = scene.window();
  window.present();
  settle();
  auto* card = dynamic_cast<SurfaceWidget*>(window.rows().at("org.gnome.Terminal").card);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->borderWidth(), 1.0);
  // QColor lightness runs from 0 to 255; the limits of 200 here and 60 below leave room for the
  // exact shades to change.
  EXPECT_GT(card->fill().lightness(), 200);

  // The first flag is dark and the second high contrast.
  QtInk::adopt({true, false});
  settle();
  // Equal addresses show that the row was repainted and not rebuilt. The checks below go on using
  // this pointer, so they rely on the card staying alive.
  EXPECT_EQ(dynamic_cast<SurfaceWidget*>(window.rows().at("org.gnome.Terminal").card), card) << "the same card";
  EXPECT_LT(card->fill().lightness(), 60);

  desktop.set(DesktopAppearance{true, true, std::nullopt, std::nullopt, false});
  // The traits get their notice through this in-memory loop, which settle() does not run.
  loop.runPending();
  ASSERT_TRUE(traits.increaseContrast());
  scene.controller->restyle();  // what the application does when the options change
  QtInk::adopt({true, true});
  settle();
  EXPECT_EQ(card->borderWidth(), 2.0);
  EXPECT_EQ(card->borderColor(), QtInk::color(app::Ink::text({true, true})));
  QtInk::adopt({false, false});
}

TEST_F(AppRulesWindowTest, AChosenRuleAndACaptureRuleAreSavedAndDrawnAgain) {
  AppRulesScene scene;
  auto& window = scene.window();
  window.present();
  settle();

  // Following the global rule removes the application's own one, so the segment checked afterwards
  // is the resulting state: a click on followGlobal ends with hints checked.
  window.rows().at("org.gnome.Terminal").segments[static_cast<int>(AppRuleState::followGlobal)]->click();
  settle();
  EXPECT_FALSE(scene.table.isOverridden("org.gnome.Terminal"));
  EXPECT_TRUE(window.rows().at("org.gnome.Terminal").segments[static_cast<int>(AppRuleState::hints)]->isChecked());

  // The box is checked while history is kept, so unchecking it adds the id to the never list.
  window.rows().at("code").capture->click();
  settle();
  EXPECT_TRUE(scene.never.contains("code"));
  EXPECT_FALSE(window.rows().at("code").capture->isChecked());

  // Clipboard history stops: every checkbox is disabled and the note says why.
  scene.running = false;
  QEvent activate(QEvent::WindowActivate);
  // Sent directly, so the test does not depend on a window manager giving the window focus.
  QApplication::sendEvent(&window, &activate);
  settle();
  EXPECT_FALSE(window.captureNote()->isHidden());
  for (const auto& [id, parts] : window.rows()) EXPECT_FALSE(parts.capture->isEnabled()) << id;

  // An application picked by the user is listed once, last.
  scene.controller->pickApplication = [](app::AppRulesController::PickCompletion done) { done("org.example.Picked"); };
  // Both clicks pick the same id, because the stub above answers at once without a dialog.
  window.addButton()->click();
  window.addButton()->click();
  settle();
  const auto listed = ids(window);
  EXPECT_EQ(std::count(listed.begin(), listed.end(), "org.example.Picked"), 1);
  // Added applications come after the sorted parts and before the recent ones.
  const auto& shown = scene.controller->shown()->rows;
  const auto at = [&](const char* id) {
    // An id that is not listed gives end(), which compares after every row. A missing picked row
    // therefore still fails the second check below.
    return std::find_if(shown.begin(), shown.end(), [&](const app::AppRuleRow& row) { return row.bundleID == id; });
  };
  EXPECT_LT(at("org.keepassxc.KeePassXC"), at("org.example.Picked"));
  EXPECT_LT(at("org.example.Picked"), at("org.gnome.Calculator"));
}

TEST_F(AppRulesWindowTest, NoTextIsCutInEitherLanguage) {
  for (const std::string language : {"en", "uk"}) {
    testing::useLanguage(language);
    AppRulesScene scene;
    auto& window = scene.window();
    window.present();
    settle();
    for (auto* widget : window.findChildren<QWidget*>()) {
      if (!widget->isVisible()) continue;
      if (auto* b = qobject_cast<QAbstractButton*>(widget); b && !b->text().isEmpty()) {
        EXPECT_LE(b->sizeHint().width(), b->width()) << language << ": " << utf8(b->text());
        // A button can have its full width and still hang over the edge: 100 wide at x 600 in a
        // window 648 wide, it ends at 700.
        EXPECT_LE(b->mapTo(&window, QPoint(b->width(), 0)).x(), window.width()) << language << ": " << utf8(b->text());
      }
      // Labels that wrap are skipped, since they may be narrower than their hint and continue on
      // another line.
      if (auto* label = qobject_cast<QLabel*>(widget); label && !label->text().isEmpty() && !label->wordWrap()) {
        EXPECT_LE(label->sizeHint().width(), label->width()) << language << ": " << utf8(label->text());
      }
    }
  }
  testing::useLanguage("en");
}

}  // namespace
}  // namespace morvelt::ui
