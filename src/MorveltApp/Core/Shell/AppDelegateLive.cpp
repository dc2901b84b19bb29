// Keeping the correction machinery in step with the layouts, the level, the settings and the
// front application, and starting the live keyboard tap when its conditions hold.

#include <algorithm>

#include "LayoutCore/CorrectionPolicy.h"
#include "LayoutCore/LayoutDetector.h"
#include "LayoutCore/StreamCorrector.h"
#include "MorveltApp/Core/Log/DiagnosticLog.h"
#include "MorveltApp/Core/Shell/AppDelegate.h"
#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace morvelt::app {
namespace {

void logCorrection(const LogLine& line) { DiagnosticLog::write(line, DiagnosticLog::Channel::correction); }

// "ready · 3 languages · 3 layouts", each count in its grammatical number.
std::string readyLine(long long languages, long long layouts) {
  // The counts fill the two placeholders in order. With 3 languages and 1 layout the English line
  // reads "ready · 3 languages · 1 layout": each noun takes its number on its own, before the line
  // is put together.
  return l10n::localizedFormat(textDomain, "ready · %@ · %@",
                               {l10n::localizedCount(textDomain, "%lld language", "%lld languages", languages),
                                l10n::localizedCount(textDomain, "%lld layout", "%lld layouts", layouts)});
}

// The log gets a fixed word, never a translated one, so entries read the same in every interface
// language. The switch has no default, which lets the compiler warn when an enumerator is added
// without a word; the return after it only catches a value outside the enumeration.
LogLiteral word(keytap::LiveSession::Reason reason) {
  switch (reason) {
    case keytap::LiveSession::Reason::excluded: return "excluded";
    case keytap::LiveSession::Reason::secureInput: return "secureInput";
    case keytap::LiveSession::Reason::unknownLayout: return "unknownLayout";
    case keytap::LiveSession::Reason::nothing: return "nothing";
  }
  return "nothing";
}

LogLiteral word(keytap::TapDiagnosis::Kind kind) {
  switch (kind) {
    case keytap::TapDiagnosis::Kind::maskStripped: return "maskStripped";
    case keytap::TapDiagnosis::Kind::healthy: return "healthy";
    case keytap::TapDiagnosis::Kind::notEnabled: return "notEnabled";
    case keytap::TapDiagnosis::Kind::createFailed: return "createFailed";
    case keytap::TapDiagnosis::Kind::probeUnanswered: return "probeUnanswered";
  }
  return "healthy";
}

// The case name of a dropped word's reason; nothing for the reasons too frequent to log.
std::optional<LogLiteral> loggedWord(const keytap::InvalidationReason& reason) {
  using Kind = keytap::InvalidationReason::Kind;
  // A reason without a word still has its effects in liveWordDropped; only the log line is left
  // out. A new kind needs a case here, or it falls to the end and goes unlogged.
  switch (reason.kind()) {
    case Kind::caretKey:
    case Kind::structuralKey:
    case Kind::mouseDown:
    case Kind::commandKey:
    case Kind::corrected:
    case Kind::wordBoundary: return std::nullopt;
    case Kind::tapDisabled: return LogLiteral("tapDisabled");
    case Kind::appSwitch: return LogLiteral("appSwitch");
    case Kind::focusChange: return LogLiteral("focusChange");
    case Kind::secureInput: return LogLiteral("secureInput");
    case Kind::appExcluded: return LogLiteral("appExcluded");
    case Kind::idleExpiry: return LogLiteral("idleExpiry");
    case Kind::overflow: return LogLiteral("overflow");
    case Kind::paused: return LogLiteral("paused");
    case Kind::screenLock: return LogLiteral("screenLock");
    case Kind::inputSourceChanged: return LogLiteral("inputSourceChanged");
    case Kind::deletedBeyondBuffer: return LogLiteral("deletedBeyondBuffer");
    case Kind::keysAhead: return LogLiteral("keysAhead");
    case Kind::keysUnheld: return LogLiteral("keysUnheld");
  }
  return std::nullopt;
}

}  // namespace

// Publishes the same values as publishFrontmost but leaves the generation alone, so it suits a
// change of policy, pause or layout while the same application stays in front.
void AppDelegate::republishSlot() {
  // The front application's bundle identifier too: the live tap scopes each word's learned
  // exceptions with it, and an application already in front at launch is never activated.
  if (tracker_.currentPID) scopeTable_->publish(*tracker_.currentPID, tracker_.current);
  const auto policy = profiles_.policy(tracker_.current);
  // Slot 0 is published when there is no snapshot or it names no active layout, just as -1 below
  // is published when no process is known.
  const std::uint8_t slot = snapshot_ && snapshot_->activeID ? inputSourceSlots_->slot(*snapshot_->activeID) : 0;
  frontmostSlot_->publish(tracker_.currentPID.value_or(-1), policy, slot, userPaused());
}

// Chooses the layouts, builds the corrector from them if anything in the recipe changed, then sets
// the status line and tries to start the tap. Without a snapshot it changes nothing, so it may be
// called before the layouts have been read.
void AppDelegate::rebuildCorrector() {
  if (!snapshot_) return;
  // The snapshot's own candidates come first; its full set of tables is used only when there are
  // none.
  std::vector<layout::LayoutTable> pool = snapshot_->candidates;
  if (pool.empty()) {
    // The snapshot's tables, by ascending identifier (the map's order).
    for (const auto& [id, table] : snapshot_->tables) pool.push_back(table);
  }
  if (pool.empty()) {
    lastResult_ = l10n::localized(textDomain, "no modelled layouts");
    refreshMenu();
    return;
  }
  const auto excludedSetting = settings().excludedLayouts();
  const std::set<std::string, std::less<>> excluded(excludedSetting.begin(), excludedSetting.end());
  auto layouts = layout::LayoutSelection::candidates(pool, excluded);
  if (layouts.empty()) {
    lastResult_ = l10n::localized(textDomain, "every layout is switched off in Settings");
    // With the corrector gone, startLiveTapIfPossible puts off any start, and with candidates_
    // empty makeLiveSession yields no session, until a later rebuild finds a layout that is
    // switched on.
    corrector_.reset();
    candidates_.clear();
    // The tap must not go on correcting with the layouts it was started with.
    stopLiveTap(l10n::localized(textDomain, "live correction: every layout is switched off"));
    refreshMenu();
    return;
  }
  // The recipe is compared with the one the current corrector was built from, so repeated calls
  // cost little. It covers the layouts, keyboard type, level and exclusions. New models,
  // exceptions or a new lexicon do not change it: a caller that replaces one of those must also
  // clear corrector_ or builtFrom_ to get a rebuild.
  CorrectorRecipe recipe;
  for (const auto& table : layouts) recipe.ids.push_back(table.sourceID());
  recipe.keyboardType = snapshot_->keyboardType;
  recipe.level = level_.id;
  recipe.excluded = excludedSetting;
  if (!corrector_ || builtFrom_ != recipe) {
    layout::LayoutDetector detector(models_, level_);
    std::shared_ptr<const layout::LexiconOracle> lexicon = spellLexicon_;
    // Until the spell lexicon has been built, the veto is off and an empty lexicon takes its
    // place, so the corrector is never handed a null one.
    const auto veto = lexicon ? level_.lexiconVeto : layout::LexiconVeto::off;
    if (!lexicon) lexicon = std::make_shared<const layout::EmptyLexicon>();
    corrector_.emplace(std::move(detector), layouts, layout::CorrectionPolicy::production.contextMargin, exceptions_,
                       veto, std::move(lexicon));
    // Moved only now, because the corrector above was built from the same list. It must be in
    // place before poolChanged: sessions are made from candidates_, and the tap should find the
    // new ones there.
    candidates_ = std::move(layouts);
    builtFrom_ = std::move(recipe);
    if (values_.liveTap) values_.liveTap->poolChanged();
  }
  // A failure still on the status line (the rules or the settings that did not load) stays
  // there: "ready" would hide it.
  if (!reportedFailure_ || lastResult_ != *reportedFailure_) {
    lastResult_ = readyLine(static_cast<long long>(models_.size()), static_cast<long long>(candidates_.size()));
  }
  // A reported failure outlives one rebuild only. The first keeps its text and forgets it here;
  // the next finds nothing reported and writes the ready line.
  reportedFailure_.reset();
  // Tried even when the corrector was kept, since consent, the module choice or the permission may
  // have changed meanwhile.
  startLiveTapIfPossible();
  refreshMenu();
}

// The two checks are separate: the failure is forgotten even if another message has since replaced
// it, and that newer message is left on the status line.
void AppDelegate::clearFailure(const std::string& text) {
  if (reportedFailure_ == text) reportedFailure_.reset();
  if (lastResult_ != text) return;
  lastResult_ = corrector_
                    ? readyLine(static_cast<long long>(models_.size()), static_cast<long long>(candidates_.size()))
                    : l10n::localized(textDomain, "running");
}

bool AppDelegate::liveCorrectionConsented() { return settings().liveCorrectionOptedIn(); }

// Goes through the conditions in order and stops at the first that fails, so the status names one
// obstacle at a time. Once the tap has started, further calls do nothing.
void AppDelegate::startLiveTapIfPossible() {
  // Every menu rebuild (each copy among them) tries again: a refusal is logged as it begins.
  const auto refused = [this](LogLiteral reason) {
    // Only a change of reason is logged: noConsent, noConsent, inputMonitoring gives two lines,
    // not three.
    if (tapRefusal_ == reason.view()) return;
    tapRefusal_ = std::string(reason.view());
    logCorrection(LogLine("tap.refused", {LogField("reason", reason)}));
  };
  const auto& tap = values_.liveTap;
  if (!tap) {
    refused("notLinked");
    return;
  }
  if (liveTapStarted_) return;
  if (!corrector_) {
    // An engine still loading is a delay, not a refusal: the status text and the remembered
    // refusal stay as they are.
    logCorrection(LogLine("tap.deferred", {LogField("reason", LogLiteral("engineNotReady"))}));
    return;
  }
  if (!settings().modules().contains(ModuleChoice::layout)) {
    liveTapStatus_ = l10n::localized(textDomain, "live correction: the layout module is off");
    refused("layoutModuleOff");
    return;
  }
  if (!liveCorrectionConsented()) {
    liveTapStatus_ = l10n::localized(textDomain, "live correction is off — turn it on in the menu");
    refused("noConsent");
    return;
  }
  if (tap->missingPermission()) {
    liveTapStatus_ = l10n::localized(textDomain, "live correction: waiting for permission");
    refused("inputMonitoring");
    return;
  }
  auto started = tap->start(liveTapContext());
  // liveTapStarted_ stays false after a failure, so the next call tries again.
  if (!started) {
    liveTapStatus_ = l10n::localizedFormat(textDomain, "live correction did not start: %@",
                                           {started.error().describe()});
    // The failure by its kind only: its description may quote the system's words.
    logCorrection(LogLine("tap.failed", {LogField::failure("error", started.error())}));
    return;
  }
  liveTapStatus_ = started.value();
  liveTapStarted_ = true;
  // Forgotten on success, so that a later refusal is logged even if its reason is the same as the
  // last one.
  tapRefusal_.reset();
  logCorrection(LogLine("tap.started"));
}

// The callbacks that need the application hold it weakly, so the tap cannot keep it alive, and a
// call that comes after it has gone does nothing. The slot tables and the key counter are shared
// with the tap instead.
LiveTapContext AppDelegate::liveTapContext() {
  LiveTapContext context;
  context.environment = frontmostSlot_;
  context.slots = inputSourceSlots_;
  context.scopes = scopeTable_;
  auto self = weak();
  context.makeSession = [self]() -> std::optional<keytap::LiveSession> {
    if (auto app = self.lock()) return app->makeLiveSession();
    return std::nullopt;
  };
  context.wordStarted = [self] {
    if (auto app = self.lock()) app->liveWordStarted();
  };
  // This one refers straight to the environment's secure input and not to the application, so that
  // object must outlive the context.
  context.secureInputNow = [&secure = env_.secureInput] { return secure.isEnabled(); };
  context.inject = [self](const layout::Correction& correction, const std::string& typedSourceID, std::int32_t pid,
                          std::chrono::nanoseconds age, keytap::AppPolicyBits policy) {
    if (auto app = self.lock()) app->injectLive(correction, typedSourceID, pid, age, policy, false);
  };
  context.left = [self](keytap::LiveSession::Reason reason, const std::string& text, std::uint8_t slot) {
    if (auto app = self.lock()) app->liveWordLeft(reason, text, slot);
  };
  context.report = [self](const keytap::TapDiagnosis& diagnosis) {
    if (auto app = self.lock()) app->liveTapReported(diagnosis);
  };
  context.invalidated = [self](const keytap::InvalidationReason& reason) {
    if (auto app = self.lock()) app->liveWordDropped(reason);
  };
  context.userKeyDowns = userKeyDowns_;
  context.runOnMain = [hop = hop_](std::function<void()> task) { hop.post(std::move(task)); };
  return context;
}

// Each session gets a corrector of its own, built from the current models, level, layouts and
// exceptions. There is none while no layout is available or no snapshot has been taken.
std::optional<keytap::LiveSession> AppDelegate::makeLiveSession() {
  if (candidates_.empty() || !snapshot_) return std::nullopt;
  layout::StreamCorrector corrector(layout::LayoutDetector(models_, level_), candidates_, level_, exceptions_);
  // The session reads the snapshot as it was when the session was made.
  return keytap::LiveSession(std::move(corrector),
                             [snapshot = snapshot_, slots = inputSourceSlots_](std::uint8_t slot) {
                               // A slot leads to a layout identifier and that to a table in the
                               // captured snapshot; a slot without an identifier gives no table.
                               const auto id = slots->identifier(slot);
                               return id ? snapshot->tableForActive(*id) : nullptr;
                             });
}

void AppDelegate::turnOnLiveCorrection() {
  // Stored before the start is tried, because startLiveTapIfPossible reads the consent back from
  // the settings and would refuse otherwise.
  settings().setLiveCorrectionOptedIn(true);
  startLiveTapIfPossible();
  refreshMenu();
}

void AppDelegate::liveWordStarted() {
  if (auto* probe = caretProbe()) probe->anchorToFocused(tracker_.currentPID);
  // A new word ends the offer of the last one.
  if (hint_) {
    hint_.reset();
    if (hud_) hud_->dismiss(CorrectionHUDController::DismissReason::actionTaken);
  }
}

void AppDelegate::liveWordLeft(keytap::LiveSession::Reason reason, const std::string& text, std::uint8_t slot) {
  // The slot is a byte, which C++ treats as a character type; the cast makes it a number in the
  // log.
  logCorrection(LogLine("live.left", {LogField("reason", word(reason)), LogField::shape("word", text),
                                      LogField("slot", static_cast<int>(slot))}));
  refreshMenu();
}

void AppDelegate::liveTapReported(const keytap::TapDiagnosis& diagnosis) {
  liveTapStatus_ = l10n::localizedFormat(textDomain, "tap: %@", {diagnosis.describe()});
  // The menu shows the full description, while the log keeps only the fixed word for its kind.
  logCorrection(LogLine("tap.health", {LogField("diagnosis", word(diagnosis.kind))}));
  refreshMenu();
}

void AppDelegate::liveWordDropped(const keytap::InvalidationReason& reason) {
  using DropKind = keytap::InvalidationReason::Kind;
  // A word that ended at a boundary or was corrected keeps its caret anchor. For any other reason,
  // a mouse click for instance, the caret may no longer be where the anchor says.
  if (caretProbe_ && reason.kind() != DropKind::wordBoundary && reason.kind() != DropKind::corrected) {
    caretProbe_->clearAnchor();
  }
  if (const auto logged = loggedWord(reason)) {
    logCorrection(LogLine("live.invalidated", {LogField("reason", *logged)}));
  }
  // A click may change a terminal's line without a key (a middle click pastes): an offer there
  // cannot be taken safely any more.
  if (hint_ && hint_->policy.contains(keytap::AppPolicyBits::hintOnly) && reason.kind() == DropKind::mouseDown) {
    hint_.reset();
    if (hud_) hud_->dismiss(CorrectionHUDController::DismissReason::actionTaken);
  }
}

}  // namespace morvelt::app
