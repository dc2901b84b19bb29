// The session's accessibility switch, the Linux form of the accessibility permission: while it
// is off, Firefox and Qt applications keep their text off the accessibility bus, and live
// correction cannot check the cursor there. The menu says so and asks; the switch
// is the desktop's own setting and is flipped only on the user's yes. Applications that were
// already running take it up only when they start again: the menu names them until they did.

#include <algorithm>

#include "MorveltApp/Core/AppRules/AppIdentifier.h"
#include "MorveltApp/Core/Caret/CaretLocator.h"
#include "MorveltApp/Core/Corrections/CorrectionLog.h"
#include "MorveltApp/Core/Shell/AppDelegate.h"
#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace morvelt::app {
namespace {

std::string text(const char* english) { return l10n::localized(textDomain, english); }

}  // namespace

AccessibilityStatus::State AppDelegate::accessibilityState() const {
  const AccessibilityStatus* status = env_.corrections.accessibilityStatus;
  return status != nullptr ? status->state() : AccessibilityStatus::State::on;
}

void AppDelegate::askToSwitchOnAccessibility() {
  AppViews::Question question{
      text("Switch on accessibility on your desktop?"),
      text("Firefox and Qt applications then show their text to assistive technologies, "
           "so that live correction can check the cursor before it replaces a word.\n\n"
           "It is your desktop’s own setting and stays on in later sessions: switch it off again in the "
           "desktop’s accessibility settings. Applications already running that do not take it up at once "
           "are named in the menu: restart them."),
      text("Switch On"), text("Not Now")};
  question.destructive = false;
  env_.views.ask(question, [self = weak()](bool yes) {
    auto app = self.lock();
    if (!app) return;
    CorrectionLog::write(LogLine("accessibility.asked", {LogField("answer", yes)}));
    if (yes) app->switchOnAccessibility();
  });
}

void AppDelegate::switchOnAccessibility() {
  AccessibilityStatus* status = env_.corrections.accessibilityStatus;
  if (status == nullptr) return;
  const bool on = status->switchOn();
  CorrectionLog::write(LogLine("accessibility.switched", {LogField("on", on)}));
  if (!on) {
    lastResult_ = text("accessibility could not be switched on: the desktop did not take it");
    refreshMenu();
    return;
  }
  lastResult_ = text("accessibility is on");
  refreshMenu();
  // Toolkits that follow the switch join the bus at once; what is still off it a moment later
  // started while it was off and needs a restart. Only applications whose text live correction
  // reads are named: not those it leaves alone (terminals, password managers), not those that
  // need a switch of their own (Chromium, Electron), not helpers without a desktop entry.
  accessibilityTimer_ = env_.mainLoop.after(accessibilityTakeUp, [self = weak()] {
    auto app = self.lock();
    if (!app) return;
    AccessibilityStatus* now = app->env_.corrections.accessibilityStatus;
    const auto off = now != nullptr ? now->applicationsOffTheBus() : std::nullopt;
    if (!off) return;
    app->restartAwaited_.clear();
    for (const auto& running : *off) {
      if (!running.bundleID || running.bundleID->empty()) continue;
      const auto policy = app->profiles_.policy(running.bundleID);
      if (policy.contains(keytap::AppPolicyBits::excluded) || policy.contains(keytap::AppPolicyBits::hintOnly) ||
          CaretLocator::tier(*running.bundleID) != CaretLocator::Tier::native) {
        continue;
      }
      if (app->env_.applications &&
          (!AppIdentifier::isSafe(*running.bundleID) || !app->env_.applications->isInstalled(*running.bundleID))) {
        continue;
      }
      app->restartAwaited_.push_back(running);
    }
    const auto names = app->applicationsToRestart();
    if (!names.empty()) {
      std::string list;
      for (const auto& name : names) list += (list.empty() ? "" : ", ") + name;
      app->lastResult_ = l10n::localizedFormat(textDomain,
                                               "accessibility is on — restart %@ to let them show their text", {list});
    }
    CorrectionLog::write(
        LogLine("accessibility.restartNeeded", {LogField("applications", static_cast<int>(names.size()))}));
    app->refreshMenu();
  });
}

std::vector<std::string> AppDelegate::applicationsToRestart() {
  if (restartAwaited_.empty()) return {};
  if (const AccessibilityStatus* status = env_.corrections.accessibilityStatus) {
    if (const auto off = status->applicationsOffTheBus())
      restartAwaited_ = Readiness::stillOffTheBus(restartAwaited_, *off);
  }
  std::vector<std::string> names;
  for (const auto& app : restartAwaited_) {
    std::string name = appName(app.bundleID.value_or(std::string()));
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
  }
  return names;
}

}  // namespace morvelt::app
