#include "MorveltApp/Ui/Screens/ScreenCatalog.h"

#include <QLayout>
#include <QMenu>
#include <QScrollArea>

#include "MorveltApp/Core/Appearance/SurfaceStyle.h"
#include "MorveltApp/Core/Clipboard/ClipboardService.h"
#include "MorveltApp/Core/Clipboard/RowTimeFormatter.h"
#include "MorveltApp/Core/History/ClipboardPanelController.h"
#include "MorveltApp/Core/HotKeys/HotkeyID.h"
#include "MorveltApp/Core/Hud/HUDPlate.h"
#include "MorveltApp/Core/Libraries/TransformMenuModel.h"
#include "MorveltApp/Core/Menu/MenuRow.h"
#include "MorveltApp/Core/TextDomain.h"
#include "MorveltApp/Ui/About/AboutWindow.h"
#include "MorveltApp/Ui/Common/TransformMenu.h"
#include "MorveltApp/Ui/History/QtClipboardPanelView.h"
#include "MorveltApp/Ui/Hud/HudPlateView.h"
#include "MorveltApp/Ui/Screens/ScreenFixtures.h"
#include "MorveltApp/Ui/Screens/ScreenScenes.h"
#include "MorveltApp/Ui/Screens/StatusMenuScene.h"
#include "MorveltApp/Ui/Screens/ToolScreens.h"
#include "MorveltApp/Ui/Tray/TrayMenu.h"
#include "Platform/Base/Localization.h"
#include "Platform/Linux/Qt/QtMainLoop.h"

namespace morvelt::ui {
namespace {

// Holds a widget that has no other owner until it is drawn.
std::shared_ptr<void> owning(QWidget* widget) {
  return std::shared_ptr<void>(widget, [](void* w) { delete static_cast<QWidget*>(w); });
}

// Grows a window by what its first scrolling list would otherwise hide.
void fitRows(QWidget& window) {
  auto* scroll = window.findChild<QScrollArea*>();
  if (scroll == nullptr || scroll->widget() == nullptr) return;
  if (window.layout() != nullptr) window.layout()->activate();
  const int content = scroll->widget()->sizeHint().height();
  const int visible = scroll->viewport()->height();
  if (content > visible) window.resize(window.width(), window.height() + content - visible);
}

ScreenShot settings(ScreenLanguage language, app::SettingsTab tab) {
  auto scene = std::make_shared<SettingsScene>(language, true, tab);
  // Drawn without being activated: no control shows the keyboard focus.
  return {&scene->window(), scene};
}

ScreenShot rules(ScreenLanguage language) {
  auto scene = std::make_shared<AppRulesScene>(language);
  AppRulesWindow& window = scene->window();
  window.setAttribute(Qt::WA_DontShowOnScreen);
  window.show();
  fitRows(window);
  return {&window, scene};
}

ScreenShot plate(const app::CorrectionHUDModel& model) {
  const bool dark = OffscreenStage::theme() == ScreenTheme::dark;
  auto* view = new HudPlateView(app::HUDPlate::of(model), app::SurfaceStyle::hud(false, false),
                                app::InkAppearance{dark, false});
  view->resize(view->sizeHint().expandedTo(view->minimumSizeHint()));
  return {view, owning(view)};
}

// The status menu as the application builds it after a normal start, with the sample clipboard
// history in its clipboard section: ready, nothing to undo, not paused; or with `trouble` to tell.
ScreenShot statusMenu(ScreenLanguage language, StatusMenuScene::Trouble trouble = StatusMenuScene::Trouble::none) {
  auto scene = std::make_shared<StatusMenuScene>(language, trouble);
  if (!scene->ready()) return {nullptr, scene};
  auto* menu = new QMenu();
  TrayMenu::fill(*menu, scene->rows(), OffscreenStage::theme() == ScreenTheme::dark);
  menu->popup(QPoint(0, 0));
  // The menu goes first; its rows' actions hold the application only weakly.
  struct Kept {
    std::shared_ptr<StatusMenuScene> scene;
    std::shared_ptr<void> menu;
  };
  return {menu, std::make_shared<Kept>(Kept{scene, owning(menu)})};
}

// The transform menu for a copied JSON text, with the sample chains, as the history panel
// opens it (results of several lines can be pasted from there).
ScreenShot transformMenu(ScreenLanguage language) {
  const auto nodes = app::TransformMenuModel::build(R"({"order": 1042, "city": "Kyiv", "items": ["bread", "coffee"]})",
                                                    ScreenFixtures::chains(language), app::TransformPath::panel());
  auto built = std::make_shared<TransformMenu::Built>(TransformMenu::menu(nodes));
  built->menu->popup(QPoint(0, 0));
  return {built->menu.get(), built};
}

ScreenShot about(ScreenLanguage) {
  auto window = std::make_shared<AboutWindow>("Zyn");
  window->show();
  return {window->window(), window};
}

// The history panel's window over its controller, with the sample history answering at once:
// the rows (filtered by kind, source and a search the way the store keeps them), the known
// sources, a text preview of the newest item, no pictures (the sample applications have no
// icons), and a paste queue when one is given.
class PanelScreen {
 public:
  PanelScreen(ScreenLanguage language, std::optional<app::PasteQueue> queue = std::nullopt, bool snippets = true)
      : language_(language), queue_(std::move(queue)), snippets_(snippets) {
    const app::RowTimeFormatter times(app::ClipboardService::interfaceLocale(), {}, ScreenFixtures::now());
    const auto clips = ScreenFixtures::clips(language);
    for (std::size_t i = 0; i < clips.size(); ++i) {
      app::PanelRow row = app::ClipboardService::panelRowOf(clips[i], times);
      const auto& maker = ScreenFixtures::apps()[ScreenFixtures::clipList()[i].app];
      row.source = std::make_shared<const app::PanelRow::Source>(maker.bundleID, clips[i].sourceAppName);
      text_.push_back(clips[i].previewText.value_or(""));
      rows_.push_back(std::move(row));
    }
    controller_ = std::make_unique<app::ClipboardPanelController>(loop_, view_, providers());
  }

  // Opens the panel (not activated) and waits until its rows and pills are in.
  void open() {
    controller_->show();
    settle();
  }
  void settle() {
    loop_.runUntil([] { return false; }, std::chrono::milliseconds(60));
  }
  [[nodiscard]] app::ClipboardPanelController& controller() noexcept { return *controller_; }
  [[nodiscard]] QtClipboardPanelView& view() noexcept { return view_; }
  [[nodiscard]] ScreenShot shot(const std::shared_ptr<PanelScreen>& self) { return {view_.window(), self}; }

 private:
  app::ClipboardPanelController::Providers providers() {
    app::ClipboardPanelController::Providers p;
    p.rows = [this](const app::ClipboardPanelController::RowQuery& q, auto reply) {
      const QString query = QString::fromStdString(q.query).trimmed();
      app::PanelRowPage page;
      for (std::size_t i = 0; i < rows_.size(); ++i) {
        const auto& row = rows_[i];
        if (!app::admits(q.filter, row.kind) || (q.source && row.sourceBundleID() != q.source)) continue;
        if (!query.isEmpty() && !QString::fromStdString(text_[i]).contains(query, Qt::CaseInsensitive)) {
          continue;
        }
        page.rows.push_back(row);
      }
      reply(std::move(page));
    };
    p.knownSources = [this](std::int64_t limit, auto reply) {
      std::vector<app::PanelModel::KnownSource> out;
      for (const auto& source : ScreenFixtures::knownSources(language_, static_cast<std::size_t>(limit))) {
        out.push_back({source.bundleID, source.name});
      }
      reply(std::move(out));
    };
    p.preview = [this](const std::string&, auto reply) {
      reply(app::ClipboardService::Preview::ofText(ScreenFixtures::preview(language_)));
    };
    p.queueRow = [this](const std::string& id, std::int64_t, auto reply) {
      for (const auto& row : rows_) {
        if (row.id == id) return reply(std::optional(row));
      }
      reply(std::nullopt);
    };
    p.queueProvider = [this] { return queue_; };
    p.snippetsProvider = [this] {
      return snippets_ ? ScreenFixtures::snippets(language_) : std::vector<transform::Snippet>{};
    };
    p.now = [] { return ScreenFixtures::now(); };
    return p;
  }

  ScreenLanguage language_;
  std::optional<app::PasteQueue> queue_;
  bool snippets_;
  std::vector<app::PanelRow> rows_;
  std::vector<std::string> text_;
  linux_qt::QtMainLoop loop_;
  QtClipboardPanelView view_;
  std::unique_ptr<app::ClipboardPanelController> controller_;
};

// The panel in one of its states: the history, the preview of the newest item, a search, the
// keyboard help, the paste queue, the snippets (the library, a search that finds none, an
// empty library).
enum class PanelState : std::uint8_t { history, preview, search, help, queue, snippets, snippetsNone, snippetsEmpty };

ScreenShot panel(ScreenLanguage language, PanelState state) {
  std::optional<app::PasteQueue> queue;
  if (state == PanelState::queue) queue = app::PasteQueue{{"screen-4", "screen-1", "screen-3", "screen-8"}, 1, false};
  auto scene = std::make_shared<PanelScreen>(language, queue, state != PanelState::snippetsEmpty);
  scene->open();
  switch (state) {
    case PanelState::history: break;
    case PanelState::preview: scene->controller().presentPreview("screen-1"); break;
    case PanelState::search: {
      const std::string query = language == ScreenLanguage::uk ? "ко" : "th";
      scene->view().searchField()->setText(QString::fromStdString(query));
      scene->controller().searchFieldChanged(query);
      break;
    }
    case PanelState::help: scene->controller().handle(app::PanelCommand::showKeyboardHelp()); break;
    case PanelState::queue:
      for (const auto& pill : scene->view().pillStrip()->pills()) {
        if (pill.kind == app::PanelPill::Kind::queue) scene->controller().pillPressed(pill);
      }
      break;
    case PanelState::snippets:
    case PanelState::snippetsNone:
    case PanelState::snippetsEmpty:
      scene->controller().handle(app::PanelCommand::toggleSnippets());
      if (state == PanelState::snippetsNone) {
        scene->view().searchField()->setText(QStringLiteral("zzz"));
        scene->controller().searchFieldChanged("zzz");
      }
      break;
  }
  scene->settle();
  return scene->shot(scene);
}

}  // namespace

const std::vector<ScreenRecipe>& screenCatalog() {
  using app::SettingsTab;
  // To add a screen, add its row here, in the order the pictures should be made. Screens that
  // come with windows still being built:
  //   {"onboarding", ...}  the first-run window on its first step.
  static const std::vector<ScreenRecipe> table{
      {"panel", [](ScreenLanguage l) { return panel(l, PanelState::history); }},
      {"preview", [](ScreenLanguage l) { return panel(l, PanelState::preview); }},
      {"panel-search", [](ScreenLanguage l) { return panel(l, PanelState::search); }},
      {"panel-help", [](ScreenLanguage l) { return panel(l, PanelState::help); }},
      {"panel-queue", [](ScreenLanguage l) { return panel(l, PanelState::queue); }},
      {"panel-snippets", [](ScreenLanguage l) { return panel(l, PanelState::snippets); }},
      {"panel-snippets-none", [](ScreenLanguage l) { return panel(l, PanelState::snippetsNone); }},
      {"panel-snippets-empty", [](ScreenLanguage l) { return panel(l, PanelState::snippetsEmpty); }},
      {"menu", [](ScreenLanguage l) { return statusMenu(l); }},
      {"menu-trouble",
       [](ScreenLanguage l) { return statusMenu(l, StatusMenuScene::Trouble::accessibilityOffAndCopyTooLarge); }},
      {"menu-keyring", [](ScreenLanguage l) { return statusMenu(l, StatusMenuScene::Trouble::keyringLocked); }},
      {"hud-hint", [](ScreenLanguage l) { return plate(ScreenFixtures::hint(l)); }},
      {"hud-applied", [](ScreenLanguage l) { return plate(ScreenFixtures::applied(l)); }},
      {"rules", rules},
      {"settings-keys", [](ScreenLanguage l) { return settings(l, SettingsTab::shortcuts); }},
      {"settings-general", [](ScreenLanguage l) { return settings(l, SettingsTab::general); }},
      {"settings-clipboard", [](ScreenLanguage l) { return settings(l, SettingsTab::clipboard); }},
      {"settings-exceptions", [](ScreenLanguage l) { return settings(l, SettingsTab::exceptions); }},
      {"settings-transforms", [](ScreenLanguage l) { return settings(l, SettingsTab::transforms); }},
      {"settings-snippets", [](ScreenLanguage l) { return settings(l, SettingsTab::snippets); }},
      {"transform-menu", transformMenu},
      {"about", about},
      {"tool-transform", [](ScreenLanguage l) { return toolScreen(ToolScreen::transformResult, l); }},
      {"tool-inspector", [](ScreenLanguage l) { return toolScreen(ToolScreen::inspector, l); }},
      {"tool-fix", [](ScreenLanguage l) { return toolScreen(ToolScreen::fixResult, l); }},
      {"tool-compare-json", [](ScreenLanguage l) { return toolScreen(ToolScreen::compareJSON, l); }},
      {"tool-compare-text", [](ScreenLanguage l) { return toolScreen(ToolScreen::compareText, l); }},
      {"tool-snippet", [](ScreenLanguage l) { return toolScreen(ToolScreen::snippetFields, l); }},
  };
  return table;
}

}  // namespace morvelt::ui
