// Clipboard history in the application: the clipboard service over the desktop with its hooks
// into the application, the paste queue joined to it, and the history panel with the
// application's providers, opened by the panel hot key and closed at shutdown.

#include <algorithm>

#include "MorveltApp/Core/Clipboard/ClipboardServiceControl.h"
#include "MorveltApp/Core/Clipboard/PasteQueueHooks.h"
#include "MorveltApp/Core/Log/DiagnosticLog.h"
#include "MorveltApp/Core/Shell/AppDelegate.h"
#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace morvelt::app {

std::shared_ptr<ClipboardControl> AppDelegate::makeClipboardService(ClipboardEnvironment environment,
                                                                    std::shared_ptr<void> keepAlive) {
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
  PasteQueueHooks::connect(service, pasteQueue_);
  clipboardService_ = service;
  return std::make_shared<ClipboardServiceControl>(std::move(service), std::move(keepAlive));
}

std::optional<layout::LayoutTable> AppDelegate::activeLayoutTable() {
  if (!snapshot_) return std::nullopt;
  std::optional<std::string> live;
  if (env_.layoutSource) live = env_.layoutSource->currentKeyboardLayoutSourceID();
  const auto lease = layout::LayoutLease::resolve(*snapshot_, live);
  if (!lease.activeID) return std::nullopt;
  const layout::LayoutTable* table = snapshot_->table(*lease.activeID);
  if (table == nullptr) return std::nullopt;
  return *table;
}

void AppDelegate::wirePasteQueue() {
  // The service's side (paste, existence, excerpts, copies and deletions) is joined when the
  // service is made; the plate, the change and the chord are the application's.
  pasteQueue_->plate = [self = weak()](const std::string& line) {
    if (auto app = self.lock()) app->showQueuePlate(line);
  };
  pasteQueue_->changed = [self = weak()] {
    if (auto app = self.lock()) app->pasteQueueChanged();
  };
  pasteQueue_->chord = [self = weak()] {
    auto app = self.lock();
    return (app ? app->chordFor(HotkeyID::pasteNext) : HotkeyID::pasteNext.defaultBinding()).globalDisplay();
  };
  // A queued entry pasted is logged with its place in the queue.
  auto paste = pasteQueue_->paste;
  pasteQueue_->paste = [self = weak(), paste](const std::string& itemID,
                                              PasteQueueController::Reply<std::optional<clip::PasteOutcome>> reply) {
    auto app = self.lock();
    if (!app || !paste) return reply(std::nullopt);
    std::optional<std::pair<long long, long long>> place;
    if (const auto& queue = app->pasteQueue_->queue()) place = {queue->next + 1, queue->count()};
    paste(itemID, [place, reply = std::move(reply)](std::optional<clip::PasteOutcome> outcome) {
      if (outcome && outcome->pasted && place) {
        DiagnosticLog::write(LogLine("queue.pasted", {LogField("index", static_cast<std::int64_t>(place->first)),
                                                      LogField("of", static_cast<std::int64_t>(place->second))}),
                             DiagnosticLog::Channel::clipboard);
      }
      reply(outcome);
    });
  };
}

void AppDelegate::pasteQueueChanged() {
  const bool open = pasteQueue_->queue().has_value();
  if (!open && pasteQueueWasOpen_) DiagnosticLog::write(LogLine("queue.finished"), DiagnosticLog::Channel::clipboard);
  pasteQueueWasOpen_ = open;
  refreshMenu();
  if (panel_) panel_->queueChanged();
}

void AppDelegate::showQueuePlate(const std::string& text) {
  // The plate is a short note next to the caret; until the heads-up display is the
  // application's, the status line carries it.
  lastResult_ = text;
  refreshMenu();
}

void AppDelegate::startQueue(std::vector<std::string> itemIDs) {
  if (pasteQueue_->busy() || itemIDs.empty()) return;
  const auto count = static_cast<std::int64_t>(itemIDs.size());
  pasteQueue_->start(std::move(itemIDs), [self = weak(), count] {
    auto app = self.lock();
    if (!app) return;
    if (app->panel_) app->panel_->dismiss(ClipboardPanelController::DismissReason::pasted);
    DiagnosticLog::write(LogLine("queue.started", {LogField("count", count)}), DiagnosticLog::Channel::clipboard);
  });
}

void AppDelegate::pasteNext() {
  if (panel_ && panel_->isVisible()) {
    auto marked = panel_->markedIDsForQueue();
    if (!marked.empty()) {
      startQueue(std::move(marked));
      return;
    }
  }
  pasteQueue_->pasteNext([self = weak()] {
    auto app = self.lock();
    if (app && app->panel_ && app->panel_->isVisible()) {
      app->panel_->dismiss(ClipboardPanelController::DismissReason::pasted);
    }
  });
}

void AppDelegate::toggleClipboardPanel() {
  if (auto* panel = preparedPanelController()) panel->toggle();
}

ClipboardPanelController* AppDelegate::preparedPanelController() {
  if (!clipboardService_) return nullptr;
  if (!clipboardService_->state().isRunning()) {
    lastResult_ = l10n::localized(textDomain, "the clipboard is not working");
    refreshMenu();
    return nullptr;
  }
  if (!panel_) {
    if (!env_.services.clipboardPanel) return nullptr;
    panelParts_ = env_.services.clipboardPanel();
    if (!panelParts_.view) return nullptr;
    panel_ = std::make_unique<ClipboardPanelController>(env_.mainLoop, *panelParts_.view,
                                                        ClipboardPanelController::forService(clipboardService_),
                                                        panelParts_.announcer.get(), panelParts_.traits.get());
  }
  installPanelProviders();
  return panel_.get();
}

void AppDelegate::installPanelProviders() {
  auto& p = panel_->providers();
  p.queueChord = [self = weak()] {
    auto app = self.lock();
    return (app ? app->chordFor(HotkeyID::pasteNext) : HotkeyID::pasteNext.defaultBinding()).globalDisplay();
  };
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
}

void AppDelegate::closeClipboardPanel() {
  if (panel_) panel_->dismiss(ClipboardPanelController::DismissReason::appTerminating);
}

}  // namespace morvelt::app
