// The first-run window on Qt's offscreen platform, over the application object on an in-memory
// desktop with the shipped models: shown once at the end of start-up on a fresh profile, every
// choice stored at once and obeyed, the demonstration corrected by the engine, no text cut in
// either language.

#include <gtest/gtest.h>

// The application core first: Qt defines words the core uses as names.
#include "ShellDesktop.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "MorveltApp/Ui/Onboarding/OnboardingWindow.h"
#include "MorveltApp/Ui/UiFixtures.h"

namespace morvelt::ui {
namespace {

using app::HotkeyID;
using app::ModuleChoice;
using app::Onboarding;
using app::Settings;

// The views of the application: the status menu in memory, the first-run window on Qt.
class FirstRunViews final : public app::AppViews {
 public:
  app::StatusItem& statusItem() override { return status; }
  void showAbout() override {}
  std::unique_ptr<app::OnboardingView> makeOnboardingWindow(app::OnboardingWindowController& controller) override {
    ++windowsMade;
    return std::make_unique<OnboardingWindow>(controller);
  }
  app::InMemoryStatusItem status;
  int windowsMade = 0;
};

class OnboardingWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::application();
    testing::useLanguage("en");
    testing::useTheme(false);
  }
  void TearDown() override { testing::useLanguage("en"); }

  std::shared_ptr<app::AppDelegate> launch() {
    auto app = app::AppDelegate::make(desktop.environment(&views), app::ProcessValues{"Zyn", nullptr});
    app->applicationDidFinishLaunching();
    desktop.settle(app);
    settle();
    return app;
  }
  static void settle() { QTest::qWait(20); }
  static OnboardingWindow* window(const app::AppDelegate& app) {
    return app.onboarding() ? dynamic_cast<OnboardingWindow*>(app.onboarding()->window()) : nullptr;
  }

  app::shelltest::ShellDesktop desktop;
  FirstRunViews views;
};

TEST_F(OnboardingWindowTest, AFreshProfileChoosesItsModulesTriesTheEngineAndIsDone) {
  auto app = launch();
  OnboardingWindow* shown = window(*app);
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->isVisible());
  EXPECT_EQ(shown->windowTitle(), QStringLiteral("Getting started with Morvelt"));
  EXPECT_EQ(shown->stepLine()->text(), QStringLiteral("step 1 of 4"));
  EXPECT_EQ(shown->title()->text(), QStringLiteral("Morvelt"));
  EXPECT_EQ(shown->backButton(), nullptr);
  ASSERT_EQ(shown->moduleButtons().size(), 3u);
  EXPECT_TRUE(shown->moduleButtons().at(3)->isChecked());

  // "Layout": stored at once.
  auto* layoutButton = shown->moduleButtons().at(1);
  QTest::mouseClick(layoutButton, Qt::LeftButton, {}, QPoint(8, layoutButton->height() / 2));
  EXPECT_TRUE(layoutButton->isChecked());
  EXPECT_EQ(desktop.settings->data(Settings::Key::modules), "1");

  // The demonstration: what the engine makes of the text, as it is typed.
  QTest::mouseClick(shown->forwardButton(), Qt::LeftButton);
  settle();
  ASSERT_NE(shown->demoField(), nullptr);
  EXPECT_EQ(shown->demoField()->placeholderText(), QStringLiteral("ghbdsn"));
  EXPECT_TRUE(shown->demoField()->hasFocus());
  QTest::keyClicks(shown->demoField(), QStringLiteral("ghbdsn"));
  EXPECT_EQ(shown->demoResult()->text(), QStringLiteral("привіт"));
  shown->demoField()->setText(QStringLiteral("hello"));
  EXPECT_EQ(shown->demoResult()->text(), QStringLiteral("— nothing to change yet"));
  shown->demoField()->clear();
  EXPECT_EQ(shown->demoResult()->text(), QStringLiteral(" "));

  // The shortcuts of the layout module only.
  QTest::mouseClick(shown->forwardButton(), Qt::LeftButton);
  settle();
  std::vector<HotkeyID> fields;
  for (const auto& [id, field] : shown->fields()) fields.push_back(id);
  EXPECT_EQ(fields, (std::vector<HotkeyID>{HotkeyID::correct, HotkeyID::convertAll, HotkeyID::transform,
                                           HotkeyID::undoCorrection}));
  EXPECT_EQ(shown->fields().at(HotkeyID::correct)->text(), QStringLiteral("Ctrl+Alt+K"));
  ASSERT_NE(shown->backButton(), nullptr);

  QTest::mouseClick(shown->forwardButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(shown->forwardButton()->text(), QStringLiteral("Done"));
  ASSERT_EQ(shown->closingNotes().size(), 2u);
  EXPECT_TRUE(shown->closingNotes()[0]->text().startsWith(QStringLiteral("• Corrections read")));

  // Done: the window goes, the first run is answered, and clipboard history never started.
  QTest::mouseClick(shown->forwardButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(app->onboarding()->window(), nullptr);
  EXPECT_EQ(desktop.settings->data(Settings::Key::onboarding), "true");
  EXPECT_TRUE(desktop.clipboards.empty());
  EXPECT_EQ(views.windowsMade, 1);
}

TEST_F(OnboardingWindowTest, ClosingItStartsClipboardHistoryWithBothModules) {
  auto app = launch();
  OnboardingWindow* shown = window(*app);
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(desktop.clipboards.empty());
  shown->close();
  settle();
  EXPECT_EQ(app->onboarding()->window(), nullptr);
  ASSERT_EQ(desktop.clipboards.size(), 1u);
  EXPECT_EQ(desktop.clipboards.front()->starts, 1);
}

// Every text on every page fits its control, in both languages: nothing is cut off.
TEST_F(OnboardingWindowTest, NoTextIsCutInEitherLanguage) {
  for (const std::string language : {"en", "uk"}) {
    testing::useLanguage(language);
    app::shelltest::ShellDesktop fresh;
    FirstRunViews firstRun;
    auto app = app::AppDelegate::make(fresh.environment(&firstRun), app::ProcessValues{"Zyn", nullptr});
    app->applicationDidFinishLaunching();
    fresh.settle(app);
    OnboardingWindow* shown = window(*app);
    ASSERT_NE(shown, nullptr);
    for (int page = 0; page < 4; ++page) {
      if (page == 1) QTest::keyClicks(shown->demoField(), QStringLiteral("ghbdsn"));
      settle();
      for (auto* widget : shown->findChildren<QWidget*>()) {
        if (!widget->isVisible()) continue;
        const auto where = language + " page " + std::to_string(page + 1) + ": ";
        if (auto* label = qobject_cast<QLabel*>(widget); label && !label->text().isEmpty()) {
          if (label->wordWrap()) {
            EXPECT_LE(label->heightForWidth(label->width()), label->height())
                << where << label->text().toStdString() << " width " << label->width();
          } else {
            EXPECT_LE(label->sizeHint().width(), label->width()) << where << label->text().toStdString();
          }
        }
        if (auto* b = qobject_cast<QPushButton*>(widget); b && !b->text().isEmpty()) {
          EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()) + 8, b->width()) << where << b->text().toStdString();
        } else if (auto* other = qobject_cast<QAbstractButton*>(widget); other && !other->text().isEmpty()) {
          EXPECT_LE(other->sizeHint().width(), other->width()) << where << other->text().toStdString();
        }
      }
      if (page < 3) {
        QTest::mouseClick(shown->forwardButton(), Qt::LeftButton);
        settle();
      }
    }
    shown->close();
    settle();
  }
}

}  // namespace
}  // namespace morvelt::ui
