// Renders the history panel offscreen, in light and dark, in English and Ukrainian, one PNG per
// state (the history with its pills and pictures, marks, a search, nothing found, the keyboard
// help, a preview, the paste queue): morvelt-panel-screens <folder>.

#include <cstdio>
#include <filesystem>
#include <string>

#include "MorveltApp/Core/Appearance/InkColor.h"
#include "MorveltApp/Ui/Common/QtInk.h"
#include "PanelScene.h"
#include "UiFixtures.h"

namespace {

using namespace morvelt;
using morvelt::ui::testing::PanelScene;

// Lets pending events run first, so that the picture shows the state just asked for. A missing
// window counts as a failure like an unwritable file; both are printed and returned, not thrown.
bool save(PanelScene& scene, const std::filesystem::path& path) {
  PanelScene::settle();
  auto* window = scene.view.window();
  const bool ok = window != nullptr && window->grab().save(QString::fromStdString(path.string()), "PNG");
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.c_str());
  return ok;
}

}  // namespace

// Writes nine pictures for each of the four pairs of language and appearance, 36 in all. Returns 2
// for wrong arguments, 1 if at least one picture failed, otherwise 0.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: morvelt-panel-screens <folder>\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  // Qt needs its application object before the first widget or pixmap.
  ui::testing::application();
  bool ok = true;
  for (const std::string language : {"en", "uk"}) {
    // Comes before the scene, which fixes its row titles and time formats while it is constructed.
    ui::testing::useLanguage(language);
    for (const bool dark : {false, true}) {
      ui::QtInk::adopt(app::InkAppearance{dark, false});
      const std::string suffix = std::string(dark ? "dark" : "light") + "-" + language + ".png";
      PanelScene scene;
      scene.snippets = {transform::Snippet{Uuid{}, "Signature", "Best regards"}};
      // The ids must exist in the scene's history, as queueRow looks them up there.
      scene.queue = app::PasteQueue{{"item-4", "item-0", "item-3", "item-8"}, 1, false};
      scene.open();
      // save() stands to the left of && so that it still runs after an earlier failure; the other
      // way round, one failed picture would skip the rest.
      ok = save(scene, folder / ("panel-history-" + suffix)) && ok;

      scene.controller->handle(app::PanelCommand::moveSelection(1));
      scene.view.list()->onCommandClick(3);
      scene.view.list()->onCommandClick(4);
      ok = save(scene, folder / ("panel-marks-" + suffix)) && ok;
      // The steps share one scene, so each state is left with escape before the next one is set
      // up.
      scene.controller->handle(app::PanelCommand::escape());

      scene.controller->handle(app::PanelCommand::showKeyboardHelp());
      ok = save(scene, folder / ("panel-help-" + suffix)) && ok;
      scene.controller->handle(app::PanelCommand::escape());

      scene.controller->handle(app::PanelCommand::quickLook());
      ok = save(scene, folder / ("panel-preview-" + suffix)) && ok;
      scene.controller->handle(app::PanelCommand::escape());

      // The field gets the text for the picture and the controller gets it as the query. "зв" is
      // found in "звіт", in the row "item-6".
      scene.view.searchField()->setText(QString::fromUtf8("зв"));
      scene.controller->searchFieldChanged("зв");
      ok = save(scene, folder / ("panel-search-" + suffix)) && ok;
      // No sample's text contains this, so the rows callback replies with an empty page.
      scene.view.searchField()->setText(QString::fromUtf8("nothing like it"));
      scene.controller->searchFieldChanged("nothing like it");
      ok = save(scene, folder / ("panel-nothing-" + suffix)) && ok;
      scene.controller->handle(app::PanelCommand::escape());

      scene.controller->pillPressed(scene.view.pillStrip()->pills().front());  // the Queue pill
      ok = save(scene, folder / ("panel-queue-" + suffix)) && ok;
      scene.controller->handle(app::PanelCommand::deleteSelected());  // Backspace in the queue view
      ok = save(scene, folder / ("panel-queue-hint-" + suffix)) && ok;
      scene.controller->handle(app::PanelCommand::pasteSelected());
      ok = save(scene, folder / ("panel-queue-refused-" + suffix)) && ok;
      scene.controller->dismiss(app::ClipboardPanelController::DismissReason::escape);
    }
  }
  return ok ? 0 : 1;
}
