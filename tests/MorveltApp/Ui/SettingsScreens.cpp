// Renders the settings window's panes, the App Rules window and the first-run window's pages
// offscreen, in light and dark, in English and Ukrainian, one PNG per screen:
// morvelt-settings-screens <folder>.

#include <cstdio>
#include <filesystem>
#include <string>

#include <QCoreApplication>

#include "MorveltApp/Core/Settings/InMemorySettings.h"
#include "MorveltApp/Ui/Onboarding/OnboardingWindow.h"
#include "UiFixtures.h"

namespace {

using namespace morvelt;
using morvelt::ui::testing::AppRulesScene;
using morvelt::ui::testing::SettingsScene;

// Several passes are made because handling one event can post others, such as a new layout
// followed by a repaint. It does not wait for timers that are not due yet.
void settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// Events are settled first so that the picture shows the finished layout. A failed write is
// printed and returned as false, not thrown, so the caller can go on with the other screens.
bool save(QWidget& window, const std::filesystem::path& path) {
  settle();
  const bool ok = window.grab().save(QString::fromStdString(path.string()), "PNG");
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.c_str());
  return ok;
}

}  // namespace

// Returns 2 on wrong usage, 1 when at least one picture could not be written and 0 otherwise.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: morvelt-settings-screens <folder>\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  // Qt needs its application object before the first widget, so this precedes the scenes.
  ui::testing::application();
  bool ok = true;
  for (const std::string language : {"en", "uk"}) {
    ui::testing::useLanguage(language);
    for (const bool dark : {false, true}) {
      ui::testing::useTheme(dark);
      // Keeps the four rounds from overwriting one another: the snippets tab in dark Ukrainian
      // becomes settings-snippets-dark-uk.png.
      const std::string suffix = std::string(dark ? "dark" : "light") + "-" + language;
      {
        SettingsScene scene;
        // A few states worth seeing: an open chain with an invalid pattern, a conflict, a
        // rejected word, a refused snippet save.
        scene.controller->transformsPane().toggleEdit("0000ABCD-0000-4000-8000-000000000003");
        // The chain is opened first, then its pattern gets a group that is never closed, which is
        // what makes it invalid.
        scene.controller->transformsPane().changePattern(0, "(id=");
        // Records the clipboard panel's default chord for another action, which produces the
        // conflict.
        scene.controller->shortcuts().record(app::HotkeyID::clipboardPanel.defaultBinding(), app::HotkeyID::pasteNext);
        auto& window = scene.window();
        window.present();
        for (const auto tab : app::allSettingsTabs) {
          window.selectTab(tab);
          if (tab == app::SettingsTab::exceptions) {
            window.exceptions()->wordField()->setText(QStringLiteral("ghbdsn"));
            window.exceptions()->addWord();
          }
          if (tab == app::SettingsTab::transforms) {
            window.transforms()->previewInput()->setPlainText(QStringLiteral("user id=42  and  id=7"));
            window.transforms()->refreshPreview();
          }
          if (tab == app::SettingsTab::snippets) {
            // The refusal has to be in place before add(), which tries to save at once. The
            // selection then goes back to the first stored snippet.
            scene.world.snippetOutcome = app::LibrarySaveOutcome::notLoadedYet();
            scene.controller->snippetEditor()->add();
            scene.controller->snippetEditor()->select(scene.world.snippets[0].id);
          }
          // save() stands left of && so that it still runs after an earlier failure; with the
          // operands swapped, one failed picture would skip the rest.
          ok = save(window, folder / ("settings-" + std::string(app::rawValue(tab)) + "-" + suffix + ".png")) && ok;
        }
        // Closing with refused snippet edits asks for confirmation; answering yes here lets the
        // window close with nobody present.
        window.confirmClose = [](const QString&) { return true; };
        window.close();
      }
      {
        AppRulesScene scene;
        auto& window = scene.window();
        window.present();
        ok = save(window, folder / ("apprules-" + suffix + ".png")) && ok;
        // The scene's flag is changed behind the open window, so the controller must refresh
        // before the second picture is taken.
        scene.running = false;
        scene.controller->refreshIfChanged();
        window.resize(648, 420);
        ok = save(window, folder / ("apprules-stopped-" + suffix + ".png")) && ok;
      }
      {
        app::Settings settings(std::make_shared<app::InMemorySettings>(), layout::AggressivenessLevel::balanced(),
                               app::Settings::standardRetentionCeiling());
        app::OnboardingWindowController controller({settings,
                                                    [](const std::string& typed) -> std::optional<std::string> {
                                                      if (typed == "ghbdsn") return std::string("привіт");
                                                      return typed;
                                                    },
                                                    {},
                                                    {},
                                                    {}});
        // The controller owns the view; this plain pointer is kept for the grabs below. The
        // factory must be set before show(), since the loop uses the pointer right after it.
        ui::OnboardingWindow* window = nullptr;
        controller.makeView = [&](app::OnboardingWindowController& made) {
          auto view = std::make_unique<ui::OnboardingWindow>(made);
          window = view.get();
          return std::unique_ptr<app::OnboardingView>(std::move(view));
        };
        controller.show();
        // The controller moves on one page after each picture, so the order of allSteps has to
        // match its own. The last page has nothing to advance to.
        for (const auto step : app::Onboarding::allSteps) {
          if (step == app::Onboarding::Step::liveDemo) window->demoField()->setText(QStringLiteral("ghbdsn"));
          ok = save(*window, folder / ("onboarding-" + std::string(app::caseName(step)) + "-" + suffix + ".png")) && ok;
          if (step != app::Onboarding::Step::done) controller.advance();
        }
        window->close();
        // Lets events left by the close run while the controller and its settings still exist.
        settle();
      }
    }
  }
  return ok ? 0 : 1;
}
