// Renders the history panel tools' cards offscreen, as the panel will show them (in a stand-in
// of its card frame), in light and dark, in English and Ukrainian, one PNG per card:
// morvelt-panel-tools-screens <folder>.

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include <QCoreApplication>

#include "PanelToolsScene.h"
#include "UiFixtures.h"

namespace {

using namespace morvelt;
using morvelt::ui::testing::CardFrame;

// Handling layout and paint events can post new ones, so one round might leave the window half
// arranged.
void settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// The window is shown before it is grabbed, so that its layout gets the real size and the settled
// state is drawn.
bool save(QWidget& window, const std::filesystem::path& path) {
  window.show();
  settle();
  const bool ok = window.grab().save(QString::fromStdString(path.string()), "PNG");
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.c_str());
  return ok;
}

}  // namespace

// Writes eight cards for each of the four pairs of language and appearance, 32 pictures in all.
// Exits with 2 for wrong arguments, 1 if a picture failed, otherwise 0.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: morvelt-panel-tools-screens <folder>\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  ui::testing::application();
  bool ok = true;
  for (const std::string language : {"en", "uk"}) {
    // Language and colours are set before the bodies below are built, because titles, hints and
    // labels are fetched during this round.
    ui::testing::useLanguage(language);
    for (const bool dark : {false, true}) {
      ui::testing::useTheme(dark);
      ui::QtInk::adopt(app::InkAppearance{dark, false});
      const std::string suffix = std::string(dark ? "dark" : "light") + "-" + language;
      auto shot = [&](const std::string& name, const std::string& title, const std::string& hint, QWidget* body) {
        // The frame's layout takes the body as a child, and the frame deletes it at the end of the
        // call. Each shot therefore needs a body of its own made with new, and the caller must not
        // keep the pointer.
        CardFrame frame(title, hint, body);
        ok = save(frame, folder / ("tools-" + name + "-" + suffix + ".png")) && ok;
      };

      const auto report = app::InspectorReport::of(ui::testing::inspectedText());
      shot("inspector", app::InspectorTool::title(), app::InspectorTool::hint(), new ui::InspectorBody(report, {}));

      // Plain ASCII with an ordinary line end, to show the card next to the one full of findings.
      shot("inspector-clean", app::InspectorTool::title(), app::InspectorTool::hint(),
           new ui::InspectorBody(app::InspectorReport::of("Nothing hidden here.\nJust two lines."), {}));

      const std::atomic<bool> going{false};
      // Runs the job's work directly on this thread instead of through a worker. The flag is the
      // job's cancel signal and stays false, so nothing asks it to stop.
      const auto fixed = app::InspectorTool::fixJob(transform::InspectorFix::all, report).work(going);
      const auto fixCard = app::InspectorTool::fixed(fixed, transform::InspectorFix::all, report, false, true).next;
      shot("fix-result", fixCard->title, fixCard->hint(), ui::testing::resultBody(fixCard->text));

      const auto [older, newer] = ui::testing::comparedJSON();
      const auto json = *app::CompareTool::end(app::CompareReport::of(older, newer), false).next;
      shot("compare-json", app::CompareTool::title(), app::CompareTool::hint(json), new ui::CompareBody(json, {}));
      const auto jsonAsText = *app::CompareTool::toggled(json);
      shot("compare-json-as-text", app::CompareTool::title(), app::CompareTool::hint(jsonAsText),
           new ui::CompareBody(jsonAsText, {}));
      const auto [was, now] = ui::testing::comparedText();
      const auto lines = *app::CompareTool::end(app::CompareReport::of(was, now), false).next;
      shot("compare-text", app::CompareTool::title(), app::CompareTool::hint(lines), new ui::CompareBody(lines, {}));

      const auto texts = app::TransformTool::forMarks(
          {"Olena Kovalenko", "+380 44 123 45 67", std::nullopt, "olena@example.com"}, 0);
      const auto nodes = *app::TransformTool::menu(texts, {}, false);
      // merges refers into nodes, so nodes must stay alive while it is used. std::get throws if
      // the first menu entry is not a submenu.
      const auto& merges = std::get<app::TransformMenuNode::Submenu>(nodes.front().payload).entries;
      const auto merged = app::TransformTool::picked(merges.front(), texts, false);
      shot("merge-result", merged.next->title, merged.next->hint(), ui::testing::resultBody(merged.next->text));

      app::SnippetFields fields;
      auto opening = fields.open(ui::testing::snippetCard(), ui::testing::fixedMoment());
      // One value per input, in the order of the template; the last is left empty to show a field
      // not yet filled in.
      const std::vector<std::string> typed{"Olena", "#4711", "Kyiv", ""};
      // The preview is computed from the same values and the same fixed moment, so the picture
      // does not change from day to day.
      const auto preview = fields.edited(opening.card, typed, ui::testing::fixedMoment());
      shot("snippet-fields", opening.card.title(), app::SnippetCard::hint(),
           new ui::SnippetFieldsBody(opening.card, typed, preview, {}));
    }
  }
  return ok ? 0 : 1;
}
