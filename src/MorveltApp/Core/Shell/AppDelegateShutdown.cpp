// Shutdown: the live tap and the clipboard service stop, the pending correction is kept, and
// the queued rules writes drain before the database closes; each wait is bounded and keeps the
// main loop's queued work running.

#include <atomic>

#include "MorveltApp/Core/Shell/AppDelegate.h"

namespace morvelt::app {

void AppDelegate::quit() {
  applicationWillTerminate();
  if (env_.exitMainLoop) env_.exitMainLoop();
}

void AppDelegate::applicationWillTerminate() {
  if (terminated_) return;
  terminated_ = true;
  // 1. No new words from the tap.
  if (values_.liveTap) values_.liveTap->stop();
  // 2. No new captures; the history panel closes first, its timed work told to stop.
  closeClipboardPanel();
  stopClipboard();
  // 3. The user kept the pending correction.
  acceptPending();
  // 4. Edits not yet saved.
  flushPendingEdits();
  // 5. The writes queued so far, those of steps 3 and 4 included, then the database closes.
  drainWrites();
}

void AppDelegate::stopClipboard() {
  if (!clipboard_) return;
  auto stopped = std::make_shared<std::atomic<bool>>(false);
  clipboard_->stop([stopped] { stopped->store(true); });
  (void)env_.mainLoop.runUntil([stopped] { return stopped->load(); }, shutdownWait);
}

void AppDelegate::flushPendingEdits() {
  // The settings window's snippet edits; their save goes through the snippet library onto the
  // write chain, and edits it refuses wait in the pending file.
  if (preferences_) preferences_->flushSnippets();
}

void AppDelegate::drainWrites() {
  const auto drained = writes_.drain([database = rules_] {
    if (database) database->close();
  });
  (void)env_.mainLoop.runUntil([drained] { return drained->load(); }, shutdownWait);
}

void AppDelegate::acceptPending() {
  if (!pending_) return;
  const auto keys = layout::CorrectionJournal::keys(pending_->correction, pending_->layouts);
  exceptions_->accepted(keys, pending_->scope, nowMilliseconds());
  saveRules();
}

}  // namespace morvelt::app
