// The windows the application makes on first use and keeps: the settings window and the App
// Rules window with every closure they need, the history panel while clipboard history runs;
// what follows a change made in them; and the desktop's browser for web addresses.

#include "MorveltApp/Core/Announcements/AccessibilityAnnouncer.h"
#include "MorveltApp/Core/AppRules/AppIdentifier.h"
#include "MorveltApp/Core/History/WebSearch.h"
#include "MorveltApp/Core/Log/DiagnosticLog.h"
#include "MorveltApp/Core/Preferences/PendingSnippetFile.h"
#include "MorveltApp/Core/Shell/AppDelegate.h"
#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace morvelt::app {
namespace {

// The App Rules window of views that have none: the controller works, nothing is drawn.
class NoAppRulesWindow final : public AppRulesView {
 public:
  void rebuild(const AppRulesShown&) override {}
  void scrollTo(const std::string&) override {}
  void present() override {}
  [[nodiscard]] bool isVisible() const override { return false; }
  void restyle(const SurfaceStyle&) override {}
};

}  // namespace

// MARK: Settings

PreferencesWindowController& AppDelegate::preparedPreferences() {
  if (!preferences_) {
    auto self = weak();
    PreferencesWindowController::Services services{
        .settings = settings(),
        .hotkeys = [self]() -> ChordRegistrar* {
          auto app = self.lock();
          return app ? app->chordRegistrar() : nullptr;
        },
        .loginService = env_.loginItems,
        .exceptions = *exceptions_,
        .layouts =
            [self] {
              std::vector<layout::LayoutTable> tables;
              auto app = self.lock();
              if (!app || !app->snapshot_) return tables;
              if (!app->snapshot_->candidates.empty()) return app->snapshot_->candidates;
              // Every known table, by source identifier (the map's order).
              for (const auto& [id, table] : app->snapshot_->tables) tables.push_back(table);
              return tables;
            },
        .installed =
            [self] {
              auto app = self.lock();
              return app ? app->env_.layoutSource->installedKeyboardLayouts() : std::vector<layout::InstalledLayout>{};
            },
        .transforms =
            [self] {
              auto app = self.lock();
              return app ? app->transformLibrary().chains() : std::vector<transform::TransformChain>{};
            },
        .saveRules =
            [self] {
              if (auto app = self.lock()) app->saveRules();
            },
        .saveTransforms =
            [self](std::vector<transform::TransformChain> chains) {
              auto app = self.lock();
              return app ? app->transformLibrary().save(std::move(chains)) : LibrarySaveOutcome::unavailable();
            },
        .snippets =
            [self] {
              auto app = self.lock();
              return app ? app->snippetLibrary().snippets() : std::vector<transform::Snippet>{};
            },
        .saveSnippets =
            [self](std::vector<transform::Snippet> snippets) {
              auto app = self.lock();
              return app ? app->saveSnippets(std::move(snippets)) : LibrarySaveOutcome::unavailable();
            },
        .applyRetention =
            [self](const clip::RetentionPolicy& policy) {
              auto app = self.lock();
              if (auto* history = app ? app->clipboardHistory() : nullptr) history->applyRetention(policy);
            },
        .usage =
            [self](ClipboardPane::UsageAnswer answer) {
              auto app = self.lock();
              auto* history = app ? app->clipboardHistory() : nullptr;
              if (history == nullptr || !history->state().isRunning()) return answer(std::nullopt);
              history->usage(std::move(answer));
            },
        .onChange =
            [self] {
              if (auto app = self.lock()) app->settingsChanged();
            },
        .historyKeyMissing =
            [self] {
              auto app = self.lock();
              return app && app->historyKeyMissing();
            },
        .startNewHistory =
            [self] {
              if (auto app = self.lock()) app->confirmNewHistory();
            },
        .lastSetAsideHistory = [self]() -> std::optional<std::string> {
          auto app = self.lock();
          if (!app) return std::nullopt;
          const auto folders = clip::KeyedFiles(app->keyedFolder()).setAsideFolders();
          if (folders.empty()) return std::nullopt;
          return folders.back().string();
        },
    };
    preferences_ = std::make_unique<PreferencesWindowController>(std::move(services));
    auto& controller = *preferences_;
    controller.makeView = [self](PreferencesWindowController& made) -> std::unique_ptr<PreferencesView> {
      auto app = self.lock();
      return app ? app->env_.views.makePreferencesWindow(made) : nullptr;
    };
    controller.snippetSchedule = [self](std::chrono::milliseconds delay, std::function<void()> work) {
      auto app = self.lock();
      return app ? app->env_.mainLoop.after(delay, std::move(work)) : Registration();
    };
    // Refusals and saves are spoken while a screen reader runs.
    controller.announce = [self](const std::string& sentence) {
      auto app = self.lock();
      if (app && app->announcer_) app->announcer_->announce(sentence, SpeechPriority::medium);
    };
    controller.appName = [self](std::string_view id) -> std::optional<std::string> {
      auto app = self.lock();
      if (!app) return std::nullopt;
      return app->appName(id);
    };
    controller.pendingSnippets =
        std::make_shared<PendingSnippetFile>(env_.folders.userData / "Morvelt" / "pending-snippets.json");
    controller.now = [self] {
      auto app = self.lock();
      return app ? app->nowMilliseconds() : std::int64_t{0};
    };
    (void)chordConflicts();
    controller.conflicts = chordConflicts_;
  }
  preferences_->onOpenAppRules = [self = weak()] {
    if (auto app = self.lock()) app->showAppRules();
  };
  return *preferences_;
}

void AppDelegate::showSettings() { preparedPreferences().preparedWindow().present(); }

void AppDelegate::makeSnippet(std::string text) { preparedPreferences().prepareSnippet(std::move(text)).present(); }

void AppDelegate::settingsChanged() {
  applyModules();
  rebuildCorrector();
  // The live tap and the correction chords; the menu too.
  modulesChanged();
}

// MARK: App Rules

void AppDelegate::showAppRules() {
  makeFeedback();  // the display options the cards follow
  if (!appRules_) {
    auto self = weak();
    const auto& shipped = keytap::ProfileTable::shippedDefaults();
    AppRulesController::Services services{
        .ownBundleID = env_.bundleID,
        .shipped = shipped,
        .profiles =
            [self, &shipped] {
              auto app = self.lock();
              return app ? app->profiles_ : keytap::ProfileTable(shipped, {});
            },
        .setProfiles =
            [self](keytap::ProfileTable table) {
              auto app = self.lock();
              if (!app) return;
              app->profiles_ = std::move(table);
              app->saveProfiles();
              app->refreshMenu();
            },
        .recent =
            [self] {
              auto app = self.lock();
              return app ? app->recentApps_.ids() : std::vector<std::string>{};
            },
        .neverCapture = [self]() -> std::optional<std::set<std::string>> {
          auto app = self.lock();
          auto* history = app ? app->clipboardHistory() : nullptr;
          if (history == nullptr || !history->state().isRunning()) return std::nullopt;
          return history->neverCapture();
        },
        .writeCapture =
            [self](bool captures, const std::string& bundleID, std::function<void()> done) {
              auto app = self.lock();
              auto* history = app ? app->clipboardHistory() : nullptr;
              if (history == nullptr) {
                if (done) done();
                return;
              }
              history->setCapture(captures, bundleID, std::move(done));
            },
        .traits = appearance_.get(),
    };
    appRules_ = std::make_unique<AppRulesController>(std::move(services));
    appRules_->makeView = [self](AppRulesController& made) -> std::unique_ptr<AppRulesView> {
      auto app = self.lock();
      auto view = app ? app->env_.views.makeAppRulesWindow(made) : nullptr;
      if (!view) view = std::make_unique<NoAppRulesWindow>();
      return view;
    };
    appRules_->applications = env_.applications;
    appRules_->icon = [self](const std::string& bundleID) -> std::optional<AppRulesController::IconData> {
      auto app = self.lock();
      if (!app || !AppIdentifier::isSafe(bundleID)) return std::nullopt;
      return app->env_.views.applicationIcon(bundleID, 64);
    };
    appRules_->assemble();
  } else {
    appRules_->assemble();
    appRules_->rebuild(appRules_->current());
  }
  appRules_->window()->present();
}

// MARK: The history panel

HistoryPanel* AppDelegate::preparedPanel() {
  ClipboardHistory* history = clipboardHistory();
  if (history == nullptr) return nullptr;
  if (!history->state().isRunning()) {
    lastResult_ = l10n::localized(textDomain, "the clipboard is not working");
    refreshMenu();
    // A history that waits for a locked keyring asks for it again.
    retryLockedKeyring();
    return nullptr;
  }
  if (!panel_ && env_.services.historyPanel) panel_ = env_.services.historyPanel(*this);
  return panel_.get();
}

void AppDelegate::toggleClipboardPanel() {
  if (auto* panel = preparedPanel()) panel->toggle();
}

// MARK: Modules

void AppDelegate::applyModules() {
  if (!launched_ || terminated_) return;
  if (settings().modules().contains(ModuleChoice::clipboard)) {
    // A fresh profile's history starts only once the first-run window has been answered.
    if (!clipboard_ && !clipboardAwaitsFirstRun_) startClipboard();
  } else if (clipboard_) {
    stopClipboardNow();
  }
}

void AppDelegate::stopClipboardNow() {
  // Capture stops now; the service goes once it has stopped.
  auto service = std::move(clipboard_);
  // The panel reads the service that stops; the next start makes a new one over the new service.
  closeClipboardPanel();
  panel_.reset();
  clipboardService_.reset();
  if (pasteQueue_->queue()) pasteQueue_->finish();
  service->stop([service] {});
}

// MARK: Web addresses

bool AppDelegate::openURL(const std::string& address) {
  bool opened = false;
  const bool checked = WebSearch::open(address,
                                       [this, &opened](const std::string& sure) { opened = env_.views.openURL(sure); });
  if (checked && !opened) browserNotOpened();
  return checked && opened;
}

void AppDelegate::browserNotOpened() {
  // The panel or the menu that asked is gone by now: the word goes to the caret, the status
  // line and a screen reader.
  const std::string sentence = l10n::localized(textDomain, "No web browser opened");
  DiagnosticLog::write(LogLine("web.notOpened"), DiagnosticLog::Channel::clipboard, DiagnosticLog::Level::info);
  lastResult_ = sentence;
  refreshMenu();
  showQueuePlate(sentence);
  if (announcer_) announcer_->announce(sentence, SpeechPriority::high);
}

}  // namespace morvelt::app
