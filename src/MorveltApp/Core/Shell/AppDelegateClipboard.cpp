// Clipboard history in the application: the clipboard service over the desktop with its hooks
// into the application, and the history panel over it with the application's providers,
// closed at shutdown.

#include "MorveltApp/Core/Clipboard/ClipboardServiceControl.h"
#include "MorveltApp/Core/Clipboard/PasteQueueHooks.h"
#include "MorveltApp/Core/History/ClipboardPanel.h"
#include "MorveltApp/Core/History/PanelFrameMemory.h"
#include "MorveltApp/Core/Shell/AppDelegate.h"

namespace morvelt::app {

// Builds the service, attaches its hooks and only then hands it out. The app keeps one shared
// reference in `clipboardService_`, which `makeHistoryPanel` and `panelTools` read, so this has to
// run before either of them; the returned control holds the other reference.
std::shared_ptr<ClipboardControl> AppDelegate::makeClipboardService(ClipboardEnvironment environment,
                                                                    std::shared_ptr<void> keepAlive) {
  // The rules read the same keyring: what is wrong with it is logged once.
  environment.keyringNotes = keyringNotes_;
  // The app owns the service, so its callbacks hold the app weakly: a strong reference here would
  // form a cycle and neither would ever be freed.
  auto service = std::make_shared<ClipboardService>(std::move(environment), env_.bundleID, [self = weak()] {
    if (auto app = self.lock()) app->refreshMenu();
  });
  // The retention setting, read anew at every start of the service.
  service->retention = [self = weak()] {
    auto app = self.lock();
    return app ? app->settings().retention() : ClipboardService::defaultRetention();
  };
  service->activeLayout = [self = weak()]() -> std::optional<layout::LayoutTable> {
    auto app = self.lock();
    return app ? app->activeLayoutTable() : std::nullopt;
  };
  // The paste queue records copies while it records, and forgets deleted entries; it pastes
  // through the history (`wirePasteQueue`).
  PasteQueueHooks::followCopies(*service, pasteQueue_);
  // This copy has to come before the move on the next line, which leaves `service` null.
  clipboardService_ = service;
  return std::make_shared<ClipboardServiceControl>(std::move(service), std::move(keepAlive));
}

// Gives the table of the layout in use, or nothing when there is no snapshot, no layout resolves
// as active, or the snapshot has no table for it. The table is returned by value, so the caller
// holds no pointer into `snapshot_`.
std::optional<layout::LayoutTable> AppDelegate::activeLayoutTable() {
  if (!snapshot_) return std::nullopt;
  std::optional<std::string> live;
  // Without a layout source `live` stays empty, and the lease is resolved from the snapshot alone.
  if (env_.layoutSource) live = env_.layoutSource->currentKeyboardLayoutSourceID();
  const auto lease = layout::LayoutLease::resolve(*snapshot_, live);
  if (!lease.activeID) return std::nullopt;
  const layout::LayoutTable* table = snapshot_->table(*lease.activeID);
  if (table == nullptr) return std::nullopt;
  return *table;
}

std::unique_ptr<HistoryPanel> AppDelegate::makeHistoryPanel(std::unique_ptr<ClipboardPanelView> view) {
  if (!clipboardService_ || !view) return nullptr;
  auto providers = ClipboardPanelController::forService(clipboardService_);
  // The providers must be filled in before they are moved into the panel below.
  installPanelProviders(providers);
  ClipboardPanel::WebSearching web{
      .engine =
          [self = weak()] {
            auto app = self.lock();
            return app ? app->settings().searchEngine() : SearchEngine{};
          },
      .open =
          [self = weak()](const std::string& address) {
            auto app = self.lock();
            return app && app->openURL(address);
          },
      .notice =
          [self = weak()](const std::string& sentence) {
            auto app = self.lock();
            if (!app) return;
            app->setLastResult(sentence);
            app->refreshMenu();
          },
  };
  // The announcer and the appearance go in as plain pointers and stay owned by the app, so they
  // must live as long as the panel uses them.
  return std::make_unique<ClipboardPanel>(env_.mainLoop, std::move(view), std::move(providers), announcer_.get(),
                                          appearance_.get(), std::move(web), panelTools());
}

// Each provider looks the app up when it is called, so the panel sees the current settings, queue
// and snippets without being rebuilt. Once the app is gone they answer with a default or do
// nothing.
void AppDelegate::installPanelProviders(ClipboardPanelController::Providers& p) {
  p.onOpenSettings = [self = weak()] {
    if (auto app = self.lock()) app->showSettings();
  };
  p.queueChord = [self = weak()] {
    auto app = self.lock();
    return (app ? app->chordFor(HotkeyID::pasteNext) : HotkeyID::pasteNext.defaultBinding()).globalDisplay();
  };
  // The panel receives a copy of the queue. Changing that copy alters nothing: edits go back
  // through `moveInQueue` and `removeFromQueue`.
  p.queueProvider = [self = weak()]() -> std::optional<PasteQueue> {
    auto app = self.lock();
    return app ? app->pasteQueue_->queue() : std::nullopt;
  };
  p.moveInQueue = [self = weak()](int from, int to) {
    if (auto app = self.lock()) app->pasteQueue_->move(from, to);
  };
  p.removeFromQueue = [self = weak()](int position) {
    if (auto app = self.lock()) app->pasteQueue_->remove(position);
  };
  p.snippetsProvider = [self = weak()] {
    auto app = self.lock();
    return app ? app->snippetLibrary().snippets() : std::vector<transform::Snippet>{};
  };
  p.now = [self = weak()] {
    auto app = self.lock();
    return app ? app->nowMilliseconds() : std::int64_t{0};
  };
  // Reads under the same store and name that `saveSize` writes to; if the two names differed, a
  // kept size would never be found again.
  p.savedSize = [self = weak()]() -> std::optional<ScreenRect> {
    auto app = self.lock();
    if (!app) return std::nullopt;
    return PanelFrameMemory(app->settings().store(), ClipboardPanelController::frameAutosaveName).size();
  };
  p.saveSize = [self = weak()](const ScreenRect& frame) {
    if (auto app = self.lock()) {
      PanelFrameMemory(app->settings().store(), ClipboardPanelController::frameAutosaveName).keep(frame);
    }
  };
}

PanelTools::Application AppDelegate::panelTools() {
  PanelTools::Application tools;
  tools.chains = [self = weak()] {
    auto app = self.lock();
    return app ? app->transformLibrary().chains() : std::vector<transform::TransformChain>{};
  };
  tools.pasteSnippet = [self = weak()](const std::string& text, std::optional<std::int64_t> cursorBack) {
    if (auto app = self.lock()) app->pasteSnippet(text, cursorBack);
  };
  tools.makeSnippet = [self = weak()](const std::string& text) {
    if (auto app = self.lock()) app->makeSnippet(text);
  };
  // This one holds the service, not the app, and holds it weakly so that the tools do not keep it
  // running. It is bound to the service that exists when the tools are made. When that service is
  // gone the reply is still called, with nothing, so the caller is not left waiting.
  tools.clipboardText = [service = std::weak_ptr<ClipboardService>(clipboardService_)](
                            std::function<void(std::optional<std::string>)> reply) {
    auto running = service.lock();
    if (!running) return reply(std::nullopt);
    running->acceptedClipboardText(std::move(reply));
  };
  tools.searchEngine = [self = weak()] {
    auto app = self.lock();
    return app ? app->settings().searchEngine() : SearchEngine{};
  };
  tools.openURL = [self = weak()](const std::string& address) {
    auto app = self.lock();
    return app && app->openURL(address);
  };
  return tools;
}

// Does nothing when no panel has been made yet. The panel is closed but not released here:
// `panel_` stays set.
void AppDelegate::closeClipboardPanel() {
  if (panel_) panel_->close();
}

}  // namespace morvelt::app
