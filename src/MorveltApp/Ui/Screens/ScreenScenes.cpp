/*
 * Builds the settings and App Rules windows from their real controllers, with every service
 * replaced by a lambda or an in-memory object. Each constructor fills the services, creates the
 * controller and then sets its hooks; the window itself is asked for later through window(), so
 * the hooks are in place by then. Reads come from ScreenFixtures, while saves are accepted and
 * dropped.
 */
#include "MorveltApp/Ui/Screens/ScreenScenes.h"

#include "MorveltApp/Ui/HotKeys/HotkeyChordRecorder.h"
#include "MorveltApp/Ui/Screens/ScreenFixtures.h"

namespace morvelt::ui {

ChordRecorderFactory screenChordRecorders() {
  // The program's own chord fields, with no hot-key centre to suspend.
  return HotkeyChordRecorder::factory();
}

SettingsScene::SettingsScene(ScreenLanguage language, bool withContent, app::SettingsTab tab)
    : store_(std::make_shared<app::InMemorySettings>()) {
  // Filled before the controller exists, so the controller starts with the rules present; without
  // content the index stays empty.
  if (withContent) {
    const auto rows = ScreenFixtures::exceptions();
    exceptions_.add(rows);
  }
  app::Settings settings(store_, layout::AggressivenessLevel::balanced(), app::Settings::standardRetentionCeiling());
  // login_ and exceptions_ are declared before controller_, so they are destroyed after it and
  // outlive whatever it keeps of them.
  app::PreferencesWindowController::Services services{
      settings,
      []() -> app::ChordRegistrar* { return nullptr; },
      login_,
      exceptions_,
      [withContent] { return withContent ? ScreenFixtures::layouts() : std::vector<layout::LayoutTable>{}; },
      [withContent] {
        return withContent ? ScreenFixtures::installedLayouts() : std::vector<layout::InstalledLayout>{};
      },
      [withContent, language] {
        return withContent ? ScreenFixtures::chains(language) : std::vector<transform::TransformChain>{};
      },
      [] {},
      [](std::vector<transform::TransformChain>) { return app::LibrarySaveOutcome::accepted(); },
      [withContent, language] {
        return withContent ? ScreenFixtures::snippets(language) : std::vector<transform::Snippet>{};
      },
      [](std::vector<transform::Snippet>) { return app::LibrarySaveOutcome::accepted(); },
      [](const clip::RetentionPolicy&) {},
      [withContent](app::ClipboardPane::UsageAnswer answer) {
        // Answered at once, within the call; an empty optional stands for having no figures.
        answer(withContent ? std::optional(ScreenFixtures::usage()) : std::nullopt);
      },
      [] {},
  };
  controller_ = std::make_unique<app::PreferencesWindowController>(std::move(services));
  controller_->tabMemory = app::TabMemory::fixed(tab);
  controller_->announce = [](const std::string&) {};
  // The fixed sample moment instead of the system clock, so texts that depend on the time are the
  // same on every run.
  controller_->now = [] { return ScreenFixtures::now(); };
  controller_->appName = [language](std::string_view id) { return ScreenFixtures::name(id, language); };
  controller_->makeView = PreferencesWindow::factory(screenChordRecorders());
}

SettingsScene::~SettingsScene() {
  // Null when no window was ever built, and then there is nothing to close.
  if (auto* view = controller_->window()) {
    auto& window = static_cast<PreferencesWindow&>(*view);
    // Answers yes to the closing question, which nobody is there to answer, before close() can ask
    // it.
    window.confirmClose = [](const QString&) { return true; };
    window.close();
  }
}

// The cast holds because makeView is the PreferencesWindow factory; another factory there would
// make it undefined behaviour.
PreferencesWindow& SettingsScene::window() { return static_cast<PreferencesWindow&>(controller_->preparedWindow()); }

AppRulesScene::AppRulesScene(ScreenLanguage language) : table_(ScreenFixtures::profiles()) {
  // One lambda captures this to read table_, so the scene must stay at its address; the deleted
  // copy operations see to that. table_ is declared first and so outlives the controller.
  controller_ = std::make_unique<app::AppRulesController>(app::AppRulesController::Services{
      "com.hollowmarsh.morvelt", keytap::ProfileTable::shippedDefaults(), [this] { return table_; },
      [](keytap::ProfileTable) {}, [] { return ScreenFixtures::recent(); },
      []() -> std::optional<std::set<std::string>> { return ScreenFixtures::neverCapture(); },
      [](bool, const std::string&, std::function<void()> done) { done(); }});
  controller_->installed = [](const std::string& id) {
    // Only the sample applications count as installed; any other identifier gets false.
    for (const auto& app : ScreenFixtures::apps()) {
      if (app.bundleID == id) return true;
    }
    return false;
  };
  controller_->name = [language](const std::string& id) { return ScreenFixtures::name(id, language); };
  // The sample applications have no icon: their rows show the name's first letter.
  controller_->icon = [](const std::string&) -> std::optional<app::AppRulesController::IconData> {
    return std::nullopt;
  };
  // Completes at once with no choice, so no file dialog opens.
  controller_->pickApplication = [](app::AppRulesController::PickCompletion done) { done(std::nullopt); };
  controller_->makeView = AppRulesWindow::factory();
}

AppRulesScene::~AppRulesScene() = default;

AppRulesWindow& AppRulesScene::window() { return static_cast<AppRulesWindow&>(controller_->assemble()); }

}  // namespace morvelt::ui
