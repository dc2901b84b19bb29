// The status menu: rebuilt whole from the application's state after every change it shows,
// never patched row by row; and the small commands its rows run.

#include <algorithm>

#include "MorveltApp/Core/Shell/AppDelegate.h"
#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace morvelt::app {
namespace {

std::string text(const char* english) { return l10n::localized(textDomain, english); }

constexpr std::int64_t kMinute = 60'000;

// A separator between two sections; none at the top or right after another, so a section that
// has no rows leaves no empty gap.
void addSeparator(std::vector<MenuRow>& rows) {
  if (!rows.empty() && !rows.back().isSeparator()) rows.push_back(MenuRow::separator());
}

}  // namespace

void AppDelegate::refreshMenu() {
  applyIcon();
  republishSlot();
  // An open Settings window offers "Start a new history…" exactly while the menu does.
  if (const bool missing = historyKeyMissing(); missing != historyKeyMissingShown_) {
    historyKeyMissingShown_ = missing;
    if (preferences_) preferences_->historyKeyChanged();
  }
  followKeyringLock();
  // An open App Rules window follows the history: its "Keep copied text" rules can be changed
  // exactly while the history runs (which may begin long after the window opened).
  if (appRules_ && appRules_->window() && appRules_->window()->isVisible() && appRules_->shown()) {
    const ClipboardHistory* history = clipboardHistory();
    const bool running = history != nullptr && history->state().isRunning();
    if (appRules_->shown()->captureAvailable != running) appRules_->refreshIfChanged();
  }
  if (statusItem_ == nullptr) return;
  statusItem_->setMenu(statusRows());
}

std::function<void()> AppDelegate::command(void (AppDelegate::*method)()) {
  return [self = weak(), method] {
    if (auto app = self.lock()) (app.get()->*method)();
  };
}

MenuRow AppDelegate::commandRow(std::string title, HotkeyID chord, void (AppDelegate::*method)()) {
  auto row = MenuRow::item(std::move(title), command(method));
  row.chord = chordFor(chord);
  return row;
}

HotkeyBinding AppDelegate::chordFor(HotkeyID id) const {
  return hotkeys_ ? hotkeys_->shownBinding(id) : id.defaultBinding();
}

std::vector<MenuRow> AppDelegate::statusRows() {
  std::vector<MenuRow> rows;
  // The secure-input notice stands above everything.
  if (secureHolder_) {
    rows.push_back(
        MenuRow::info(secureHolder_->empty()
                          ? text("Paused — another application entered password mode")
                          : l10n::localizedFormat(textDomain, "Paused — %@ entered password mode", {*secureHolder_})));
  }
  // The status line, and, while a stored rule set did not load, that its changes stay unsaved.
  rows.push_back(MenuRow::info(lastResult_));
  if (rulesLoad_ == SetLoad::failed || profilesLoad_ == SetLoad::failed) {
    rows.push_back(MenuRow::info(text("the saved rules did not load — rule changes are not saved")));
  }
  // The build's commit, which a report of a fault names.
  rows.push_back(MenuRow::info(l10n::localizedFormat(textDomain, "build %@", {buildStamp()})));
  appendHotKeyRows(rows);

  addSeparator(rows);
  std::ranges::move(exclusionSection(), std::back_inserter(rows));
  std::ranges::move(readinessSection(), std::back_inserter(rows));
  addSeparator(rows);

  rows.push_back(commandRow(text("Correct the selection"), HotkeyID::correct, &AppDelegate::correctFromMenu));
  auto undo = commandRow(text("Undo the correction"), HotkeyID::undoCorrection, &AppDelegate::revertFromMenu);
  undo.enabled = pending_.has_value();
  rows.push_back(std::move(undo));

  // The offer to never correct the word the user just undid.
  if (rejectedRule_ && rejected_) {
    addSeparator(rows);
    rows.push_back(MenuRow::header(
        offered_.empty() ? l10n::localizedFormat(textDomain, "Never correct “%@” again…", {rejectedRule_->sample})
                         : l10n::localizedFormat(textDomain, "Undone three times. Never correct “%@” again…",
                                                 {rejectedRule_->sample})));
    if (!rejected_->scope.empty()) {
      rows.push_back(MenuRow::item(l10n::localizedFormat(textDomain, "    …in %@", {appName(rejected_->scope)}),
                                   command(&AppDelegate::neverCorrectHere)));
    }
    rows.push_back(MenuRow::item(text("    …everywhere"), command(&AppDelegate::neverCorrectAnywhere)));
  }

  addSeparator(rows);
  appendPauseRows(rows);

  const auto rules = exceptions_->rows();
  const auto neverCorrect = std::ranges::count_if(
      rules, [](const layout::ExceptionRow& row) { return row.kind == layout::ExceptionRow::Kind::hardSkip; });
  if (neverCorrect > 0) {
    rows.push_back(
        MenuRow::info(l10n::localizedFormat(textDomain, "rules: %lld", {static_cast<long long>(neverCorrect)})));
  }

  appendPermissionRows(rows);
  appendLiveCorrectionRows(rows);

  std::ranges::move(clipboardSection(), std::back_inserter(rows));
  addSeparator(rows);
  std::ranges::move(levelAndExceptionsMenus(), std::back_inserter(rows));
  std::ranges::move(windowRows(), std::back_inserter(rows));
  if (updates_ != nullptr) {
    rows.push_back(updates_->menuRow());
  } else {
    rows.push_back(MenuRow::item(text("Check for Updates…"), {}));
  }
  rows.push_back(MenuRow::item(text("About Morvelt"), [self = weak()] {
    if (auto app = self.lock()) app->env_.views.showAbout();
  }));
  addSeparator(rows);
  rows.push_back(MenuRow::item(text("Quit"), command(&AppDelegate::quit)));
  return rows;
}

void AppDelegate::appendPauseRows(std::vector<MenuRow>& rows) {
  const std::int64_t now = nowMilliseconds();
  if (pauseState_.isPaused(now)) {
    const auto left = pauseState_.remaining(now);
    auto resume = MenuRow::item(left && *left > 0
                                    ? l10n::localizedFormat(textDomain, "Resume (%lld min left)",
                                                            {static_cast<long long>((*left + kMinute - 1) / kMinute)})
                                    : text("Resume"),
                                command(&AppDelegate::resumeNow));
    resume.checked = true;
    rows.push_back(std::move(resume));
    return;
  }
  rows.push_back(
      MenuRow::item(l10n::localizedFormat(textDomain, "Pause for %lld min", {static_cast<long long>(pauseMinutes)}),
                    command(&AppDelegate::pauseForAWhile)));
  rows.push_back(MenuRow::item(text("Pause until I turn it back on"), command(&AppDelegate::pauseIndefinitely)));
}

void AppDelegate::appendPermissionRows(std::vector<MenuRow>& rows) {
  const bool accessibility = !env_.permissions.accessibilityTrusted();
  // The bus answers, but the session keeps assistive technologies off: the applications that
  // follow that switch are not on it.
  const bool switchedOff = !accessibility && accessibilityState() == AccessibilityStatus::State::off;
  const bool postEvents = !env_.permissions.postEventGranted();
  const auto tapPermission = values_.liveTap ? values_.liveTap->missingPermission() : std::nullopt;
  if (!accessibility && !switchedOff && !postEvents && !tapPermission) return;
  addSeparator(rows);
  if (accessibility) {
    rows.push_back(MenuRow::item(text("Accessibility: NOT granted — open…"), command(&AppDelegate::openAccessibility)));
  }
  if (switchedOff) {
    rows.push_back(MenuRow::item(text("Accessibility: off — switch on…"), command(&AppDelegate::openAccessibility)));
  }
  if (postEvents) {
    rows.push_back(MenuRow::item(text("Sending events: NOT granted — ask…"), command(&AppDelegate::requestPostEvents)));
  }
  if (tapPermission) {
    rows.push_back(MenuRow::item(tapPermission->title, [self = weak(), request = tapPermission->request] {
      if (request) request();
      if (auto app = self.lock()) {
        app->startLiveTapIfPossible();
        app->refreshMenu();
      }
    }));
  }
}

void AppDelegate::appendLiveCorrectionRows(std::vector<MenuRow>& rows) {
  if (!liveTapStatus_) return;
  // The row shows the line as it stood before this rebuild's attempt; what the attempt
  // writes shows from the next rebuild on.
  const std::string shown = *liveTapStatus_;
  startLiveTapIfPossible();
  rows.push_back(MenuRow::info(shown));
  if (!liveTapStarted_ && !liveCorrectionConsented()) {
    rows.push_back(MenuRow::item(text("Turn On Live Correction"), command(&AppDelegate::turnOnLiveCorrection)));
  }
}

// MARK: Commands

void AppDelegate::openAccessibility() {
  if (env_.permissions.accessibilityTrusted() && accessibilityState() == AccessibilityStatus::State::off) {
    askToSwitchOnAccessibility();
    return;
  }
  (void)env_.permissions.promptForAccessibility();
  refreshMenu();
}

void AppDelegate::requestPostEvents() {
  (void)env_.permissions.requestPostEvent();
  refreshMenu();
}

void AppDelegate::pauseForAWhile() {
  pauseState_ = keytap::PauseState::untilTime(nowMilliseconds() + pauseMinutes * kMinute);
  lastResult_ = l10n::localizedFormat(
      textDomain, "paused for %lld min — %@ still works",
      {static_cast<long long>(pauseMinutes), chordFor(HotkeyID::correct).globalDisplay()});
  schedulePauseExpiry();
  refreshMenu();
}

void AppDelegate::pauseIndefinitely() {
  pauseState_ = keytap::PauseState::indefinite();
  lastResult_ = l10n::localizedFormat(textDomain, "paused — %@ still works",
                                      {chordFor(HotkeyID::correct).globalDisplay()});
  refreshMenu();
}

void AppDelegate::resumeNow() {
  pauseState_ = keytap::PauseState::off();
  lastResult_ = text("running");
  refreshMenu();
}

void AppDelegate::schedulePauseExpiry() {
  const std::int64_t now = nowMilliseconds();
  if (pauseState_.kind() != keytap::PauseState::Kind::until || pauseState_.end() <= now) return;
  // One second after the pause ends the menu is rebuilt, which reads the past pause as over.
  const auto delay = std::chrono::milliseconds(pauseState_.end() - now + 1000);
  pauseTimers_.push_back(env_.mainLoop.after(delay, [self = weak()] {
    if (auto app = self.lock()) app->refreshMenu();
  }));
}

}  // namespace morvelt::app
