// Start-up: the order in which the application's services come up when launching finished.

#include <algorithm>

#include "MorveltApp/Core/Shell/AppDelegate.h"
#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace morvelt::app {

void AppDelegate::applicationDidFinishLaunching() {
  if (launched_) return;
  launched_ = true;
  // 1. The stored level (reading the settings makes the settings model).
  level_ = settings().level();
  // 2. The front-application, wake and secure-input observers.
  observeActivation();
  // 3. The update checker.
  startUpdater();
  // 4. The status item with an empty menu, and its icon.
  statusItem_ = &env_.views.statusItem();
  statusItem_->setOnOpen(command(&AppDelegate::menuOpened));
  applyIcon();
  // 5. The engine; its chain goes on after start-up has returned.
  loadEngine();
  // 6. The clipboard service, when its module is on (an unreadable or empty choice is both); on
  // a fresh profile only once the first-run window has been answered.
  if (settings().modules().contains(ModuleChoice::clipboard)) {
    clipboardAwaitsFirstRun_ = firstRunPending();
    if (!clipboardAwaitsFirstRun_) startClipboard();
  }
  // 7. The text applier.
  makeTextApplier();
  // 8. The paste queue.
  wirePasteQueue();
  // 9. The global hot keys.
  registerHotKey();
  // 10. The spell lexicon, built off the main thread.
  warmSpellLexicon();
  // 11. The secure-input poll.
  startSecureInputPoll();
  // 12. The menu.
  refreshMenu();
  // 13. The first-run window.
  startOnboardingIfNeeded();
}

void AppDelegate::startUpdater() {
  updates_ = env_.updates;
  if (updates_ != nullptr) updates_->start();
}

void AppDelegate::startClipboard() {
  if (!env_.services.clipboard) return;
  clipboard_ = env_.services.clipboard(*this);
  // The service reports its own progress and failures in the status line.
  if (clipboard_) clipboard_->start();
}

void AppDelegate::makeTextApplier() {
  if (!env_.services.textApplier) return;
  applier_ = env_.services.textApplier([keys = userKeyDowns_] { return keys->count(); });
}

void AppDelegate::startSecureInputPoll() {
  secureInputTimer_ = env_.mainLoop.every(secureInputPoll, [self = weak()] {
    if (auto app = self.lock()) app->secureInput_.poll();
  });
}

}  // namespace morvelt::app
