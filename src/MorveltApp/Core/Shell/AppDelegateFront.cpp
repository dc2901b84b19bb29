// Following the front application, wake from sleep and secure keyboard entry, and publishing
// what the keyboard tap needs to know about the front application.

#include <unistd.h>

#include "MorveltApp/Core/Shell/AppDelegate.h"

namespace morvelt::app {
namespace {

// A window of this very process is the program's own, whatever its window class says (Qt names
// it after the application, not after its id): it goes by the program's id.
std::optional<RunningApplication> ownedAs(std::optional<RunningApplication> app, const std::string& ownID) {
  if (app && app->pid == static_cast<std::int32_t>(::getpid())) app->bundleID = ownID;
  return app;
}

// The application the App Rules window offers among those used lately: none for a window of the
// desktop itself (a tray or panel the user clicked).
std::string recentID(const std::optional<RunningApplication>& app) {
  if (!app || !app->bundleID || app->desktopPart) return {};
  return *app->bundleID;
}

}  // namespace

void AppDelegate::observeActivation() {
  // The desktop may report from a watcher thread: every notice hops to the main thread.
  activationObserver_ =
      env_.front.observeActivations([hop = hop_, self = weak()](const std::optional<RunningApplication>& app) {
        hop.post([self, app] {
          if (auto delegate = self.lock()) delegate->activated(app);
        });
      });
  wakeObserver_ = env_.wake.observe([hop = hop_, self = weak()] {
    hop.post([self] {
      if (auto delegate = self.lock()) delegate->woke();
    });
  });
  const auto front = ownedAs(env_.front.frontmost(), env_.bundleID);
  track(front);
  recentApps_.activated(recentID(front));
  secureInput_.setOnEdge([hop = hop_, self = weak()](bool on, std::optional<std::string> holder) {
    hop.post([self, on, holder = std::move(holder)] {
      if (auto delegate = self.lock()) delegate->secureInputEdge(on, holder);
    });
  });
}

void AppDelegate::activated(const std::optional<RunningApplication>& activatedApp) {
  const auto app = ownedAs(activatedApp, env_.bundleID);
  track(app);
  if (app && app->bundleID && !app->name.empty()) appNames_.insert_or_assign(*app->bundleID, app->name);
  // An offer to never correct a word made in another application ends with it.
  if (neverCorrect_ && neverCorrect_->activated(app ? std::optional<std::int32_t>(app->pid) : std::nullopt) && hud_) {
    hud_->dismiss(CorrectionHUDController::DismissReason::appSwitched);
  }
  recentApps_.activated(recentID(app));
  publishFrontmost();
  secureInput_.poll();
  refreshMenu();
}

void AppDelegate::track(const std::optional<RunningApplication>& app) {
  tracker_.activated(app ? app->bundleID : std::nullopt, app ? std::optional<std::int32_t>(app->pid) : std::nullopt);
  if (app && app->bundleID && !env_.bundleID.empty() && *app->bundleID == env_.bundleID) return;
  frontIsDesktop_ = app && app->desktopPart;
}

void AppDelegate::woke() {
  secureInput_.poll();
  refreshMenu();
}

void AppDelegate::secureInputEdge(bool on, std::optional<std::string> holder) {
  if (on) {
    secureHolder_ = holder.value_or(std::string());
  } else {
    secureHolder_.reset();
  }
  refreshMenu();
}

void AppDelegate::publishFrontmost() {
  if (tracker_.currentPID) scopeTable_->publish(*tracker_.currentPID, tracker_.current);
  const auto policy = profiles_.policy(tracker_.current);
  const std::uint8_t slot = snapshot_ && snapshot_->activeID ? inputSourceSlots_->slot(*snapshot_->activeID) : 0;
  frontmostSlot_->publish(tracker_.currentPID.value_or(-1), policy, slot, userPaused());
  frontmostSlot_->bumpGeneration();
}

}  // namespace morvelt::app
