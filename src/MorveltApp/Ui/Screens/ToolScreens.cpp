/*
 * Builds one picture of a clipboard panel tool over sample text. A ToolScene holds the shown
 * panel, its controller and its tools; toolScreen runs the real tool's logic on the sample
 * directly and hands the outcome to the matching card. Where a step yields nothing to show, no
 * card is opened and the panel is returned as it stands. The returned shot shares ownership of the
 * scene, so the window lives as long as the shot does.
 */
#include "MorveltApp/Ui/Screens/ToolScreens.h"

#include <chrono>
#include <memory>
#include <utility>

#include "MorveltApp/Core/History/ClipboardPanelController.h"
#include "MorveltApp/Core/History/Tools/InspectorTool.h"
#include "MorveltApp/Core/History/Tools/PanelToolBody.h"
#include "MorveltApp/Core/History/Tools/PanelTools.h"
#include "MorveltApp/Core/History/Tools/TransformTool.h"
#include "MorveltApp/Ui/History/QtClipboardPanelView.h"
#include "MorveltApp/Ui/History/Tools/SnippetFieldsBody.h"
#include "MorveltApp/Ui/Screens/ScreenFixtures.h"
#include "Platform/Base/InMemoryMainLoop.h"
#include "TextTransform/SnippetTemplate.h"

namespace morvelt::ui {
namespace {

// A copied text with a look-alike letter from another script, a zero-width space, unusual
// spaces, Windows line ends and a decomposed letter.
std::string inspected(ScreenLanguage language) {
  if (language == ScreenLanguage::uk) {
    return "Рахунок №42 опл\u0061чено\u200B, к\u0430ва\u00A0й чай\r\n"
           "Олена\u2009Коваленко, клієнтка з 2019\r\n"
           "Разом:\u00A0120\u202Fгрн \u2014 дякую, Андрі\u0438\u0306!";
  }
  return "Invoice p\u0430id\u200B for caf\u0065\u0301 order\u00A0#42\r\n"
         "Olena\u2009Kovalenko, \u0441lient since 2019\r\n"
         "Total:\u00A0120\u202FUAH \u2014 thank you!";
}

// Older and newer text. Between them the name and city change, a tag is added, "active" goes,
// "since" appears and "orders" stays at 12. The older one is on a single line, which also gives
// the transform screen something to reformat.
std::pair<std::string, std::string> json() {
  return {R"({"name": "Olena", "city": "Lviv", "tags": ["vip"], "orders": 12, "active": true})",
          "{\n  \"name\": \"Olena Kovalenko\",\n  \"city\": \"Kyiv\",\n  \"tags\": [\"vip\", \"wholesale\"],\n"
          "  \"orders\": 12,\n  \"since\": 2019\n}"};
}

// Older and newer letter with one case of each kind: the weekday line changes, the line about the
// drafts is removed and a postscript is added, while the agenda between them stays equal.
std::pair<std::string, std::string> letters(ScreenLanguage language) {
  if (language == ScreenLanguage::uk) {
    return {
        "Шановні колеги,\nнараду перенесено на вівторок.\nКімната 4 на другому поверсі.\nВізьміть чернетки.\n"
        "Порядок денний:\n1. Бюджет\n2. Найм\n3. Випуск\nДякую,\nОлена\n",
        "Шановні колеги,\nнараду перенесено на середу.\nКімната 4 на другому поверсі.\n"
        "Порядок денний:\n1. Бюджет\n2. Найм\n3. Випуск\nДякую,\nОлена\nP.S. Кава від мене.\n"};
  }
  return {
      "Dear team,\nthe meeting moves to Tuesday.\nRoom 4 on the second floor.\nBring the drafts.\n"
      "Agenda:\n1. Budget\n2. Hiring\n3. Release\nThanks,\nOlena\n",
      "Dear team,\nthe meeting moves to Wednesday.\nRoom 4 on the second floor.\n"
      "Agenda:\n1. Budget\n2. Hiring\n3. Release\nThanks,\nOlena\nP.S. Coffee is on me.\n"};
}

transform::Snippet snippet(ScreenLanguage language) {
  const bool uk = language == ScreenLanguage::uk;
  // Parsing a fixed, well-formed literal, so the result is dereferenced without a check; a
  // mistyped identifier here would be undefined behaviour.
  return {*Uuid::parse("00000000-0000-4000-8000-000000000211"), uk ? "Відповідь клієнтові" : "Reply to a customer",
          uk ? "Доброго дня, {Ім'я}!\n\nДякуємо за замовлення {номер замовлення} від {date}.\n"
               "Сьогодні воно виїде з нашої крамниці в місті {місто}.{cursor}\n\nЗ повагою,\n{підпис}"
             : "Dear {Name},\n\nthank you for your order {order number} of {date}.\n"
               "It leaves our {city} store today.{cursor}\n\nKind regards,\n{signature}"};
}

// The panel, its controller and its tools, kept together until the picture is drawn.
struct ToolScene {
  // The order of the members matters: the controller is built on the loop and the view, and the
  // tools on the loop and the controller, so each must be declared after what it uses. They are
  // destroyed in reverse.
  explicit ToolScene(ScreenLanguage language)
      : controller(loop, view, {}), tools(loop, controller, application(language)) {
    controller.show();
  }

  static app::PanelTools::Application application(ScreenLanguage language) {
    app::PanelTools::Application out;
    out.chains = [language] { return ScreenFixtures::chains(language); };
    out.moment = [language] {
      // The fixture's milliseconds since 1970 become a time point, so a date in a snippet comes
      // from the sample moment, not from today.
      return app::SnippetMoment{std::chrono::system_clock::time_point(std::chrono::milliseconds(ScreenFixtures::now())),
                                language == ScreenLanguage::uk ? "uk_UA" : "en_US", OffscreenStage::timeZone};
    };
    return out;
  }

  InMemoryMainLoop loop;
  QtClipboardPanelView view;
  app::ClipboardPanelController controller;
  app::PanelTools tools;
};

}  // namespace

ScreenShot toolScreen(ToolScreen screen, ScreenLanguage language) {
  auto scene = std::make_shared<ToolScene>(language);
  auto& tools = scene->tools;
  const bool uk = language == ScreenLanguage::uk;
  switch (screen) {
    // The chain is taken by position, so the fixtures must keep it second in their list.
    case ToolScreen::transformResult: {
      // The "Tidy JSON" chain on a copied JSON text.
      const auto chain = ScreenFixtures::chains(language)[1];
      const auto step = app::TransformTool::picked(
          app::TransformOption{chain, chain.name, std::nullopt, true, std::nullopt, std::nullopt},
          app::TransformTool::forItem(json().first), false);
      if (step.next) tools.showResult(*step.next);
      break;
    }
    case ToolScreen::inspector: tools.showInspector(app::InspectorReport::of(inspected(language))); break;
    case ToolScreen::fixResult: {
      const auto report = app::InspectorReport::of(inspected(language));
      const std::atomic<bool> going{false};
      // The job is run directly on this thread, so its result is ready for the next line without
      // turning the loop.
      auto fixed = app::InspectorTool::fixJob(transform::InspectorFix::all, report).work(going);
      // The same report goes to the job and to the result, so the fixed text is set against the
      // text it was made from.
      const auto step = app::InspectorTool::fixed(std::move(fixed), transform::InspectorFix::all, report, false, true);
      if (step.next) tools.showResult(*step.next);
      break;
    }
    case ToolScreen::compareJSON: {
      const auto [older, newer] = json();
      const auto step = app::CompareTool::end(app::CompareReport::of(older, newer), false);
      if (step.next) tools.showCompare(*step.next);
      break;
    }
    case ToolScreen::compareText: {
      const auto [older, newer] = letters(language);
      const auto step = app::CompareTool::end(app::CompareReport::of(older, newer), false);
      if (step.next) tools.showCompare(*step.next);
      break;
    }
    case ToolScreen::snippetFields: {
      auto body = snippet(language);
      // Parsed in a statement of its own: the call below moves body away, and the order in which
      // arguments are evaluated is not fixed, so parsing inside it could read an emptied snippet.
      auto parts = transform::SnippetTemplate::parse(body.body);
      tools.openSnippetCard(app::SnippetCard::of(std::move(body), std::move(parts), std::nullopt));
      // Two fields typed, as a user would have.
      PanelOverlayCard* card = scene->view.card();
      auto* fields = card != nullptr ? dynamic_cast<SnippetFieldsBody*>(card->body()) : nullptr;
      // Without the expected card body or its tool the fields are left untouched; the check also
      // guards the dereference of the tool below.
      if (fields == nullptr || !card->overlay().tool) break;
      // The values go in by position, first the name and then the order number, so they depend on
      // the order of the placeholders in the sample snippet. The Ukrainian name is in the
      // vocative, as its greeting requires.
      const std::vector<QString> typed = uk ? std::vector<QString>{"Олено", "1042"}
                                            : std::vector<QString>{"Olena", "1042"};
      // Stops at the shorter of the two lists, so a snippet with fewer fields is not read past its
      // end.
      for (std::size_t i = 0; i < typed.size() && i < fields->inputs().size(); ++i)
        fields->inputs()[i]->setText(typed[i]);
      // The tool computes the preview from all current field values, including the fields left
      // empty, and the text is put into the view here.
      const auto preview = card->overlay().tool->edited(fields->values());
      fields->previewView()->setPlainText(QString::fromStdString(preview));
      break;
    }
  }
  // The window pointer belongs to the scene's view; passing the scene along keeps it valid after
  // this function returns.
  return {scene->view.window(), scene};
}

}  // namespace morvelt::ui
