// What becomes of a word the live tap found typed in the wrong layout: the caret check, then
// the correction applied over the word at once or offered in the heads-up display for the
// correct chord; the pending correction and its feedback; the caret probe's anchor as words
// start and end; and the live tap stopped when the layout module or every layout goes off.

#include "KeyTapCore/AppRules.h"
#include "KeyTapCore/AutoClosers.h"
#include "LayoutCore/GuardList.h"
#include "MorveltApp/Core/Caret/CaretLocator.h"
#include "MorveltApp/Core/Corrections/CorrectionLog.h"
#include "MorveltApp/Core/Corrections/OutcomeText.h"
#include "MorveltApp/Core/Hud/DisplayExcerpt.h"
#include "MorveltApp/Core/Live/LiveInjection.h"
#include "MorveltApp/Core/Log/DiagnosticLog.h"
#include "MorveltApp/Core/Shell/AppDelegate.h"
#include "MorveltApp/Core/Shell/ExclusionRow.h"
#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Paths.h"
#include "Platform/Base/Unicode.h"
#include "Platform/Session/BracketClosingEditors.h"

namespace morvelt::app {
namespace {

using Kind = CorrectionHUDModel::Kind;

// The last character of the replacement: what the user typed to end the word.
std::string boundaryOf(const layout::Correction& correction) {
  return correction.replacement.substr(correction.correctedWord().size());
}

// The replacement without that character.
std::string correctedWord(const layout::Correction& correction) { return std::string(correction.correctedWord()); }

std::chrono::nanoseconds between(std::uint64_t fromNS, std::uint64_t toNS) {
  return std::chrono::nanoseconds(toNS > fromNS ? static_cast<std::int64_t>(toNS - fromNS) : 0);
}

}  // namespace

void AppDelegate::refuseSlowField(const layout::Correction& correction, std::chrono::nanoseconds shownAfter,
                                  keytap::CaretProbe& probe) {
  // Nothing is selected or typed yet: the word stays as typed, and the user's keys go at once.
  CorrectionLog::write(LogLine("live.refused", {LogField("reason", LogLiteral("slowField")),
                                                LogField::shape("word", correction.original),
                                                LogField("shownAfter", shownAfter)}));
  if (values_.liveTap) values_.liveTap->releaseKeys();
  probe.clearAnchor();
}

void AppDelegate::injectLive(const layout::Correction& given, const std::string& typedSourceID, std::int32_t pid,
                             std::chrono::nanoseconds age, keytap::AppPolicyBits policy, bool force) {
  CorrectionLog::write(LogLine("live.enter", {LogField("policy", static_cast<int>(policy.rawValue)),
                                              LogField("age", age), LogField("force", force)}));
  const std::uint64_t enteredNS = env_.clock.uptimeNanoseconds();
  keytap::CaretProbe* probe = caretProbe();

  LiveInjection::Facts facts;
  facts.engineReady = applier_ && snapshot_ && probe != nullptr;
  facts.level = &level_;
  facts.policy = policy;
  facts.force = force;
  if (!facts.engineReady) {
    CorrectionLog::write(LogLine("live.refused", {LogField("reason", LogLiteral("noEngine"))}));
    return;
  }
  // A reading the lexicon knows in no language gives way to the best-scoring one it knows.
  layout::Correction correction = given;
  if (spellLexicon_) {
    if (auto known = layout::GuardList::knownReading(given, *spellLexicon_)) correction = std::move(*known);
  }
  const layout::Correction word = correction.withoutLead();
  facts.vetoed = spellLexicon_ &&
                 layout::GuardList::lexiconVeto(level_.lexiconVeto, word, typedSourceID, *spellLexicon_);
  if (facts.vetoed) {
    CorrectionLog::write(
        LogLine("live.refused", {LogField("reason", LogLiteral("lexiconVeto")),
                                 LogField::shape("word", correction.original), LogField("margin", correction.margin)}));
    probe->clearAnchor();
    return;
  }
  // The words taken along before the last one go only as the word alone would: each one a word
  // the lexicon lets through, and applied unasked where the word alone would be.
  if (correction.lead && !leadHolds(correction, typedSourceID, policy, force)) {
    auto alone = correction.lastWord();
    if (!alone) {
      CorrectionLog::write(LogLine(
          "live.refused", {LogField("reason", LogLiteral("lead")), LogField::shape("word", correction.original)}));
      probe->clearAnchor();
      return;
    }
    CorrectionLog::write(LogLine("live.leadDropped", {LogField("reason", LogLiteral("rules")),
                                                      LogField::shape("lead", correction.lead->original)}));
    correction = std::move(*alone);
  }

  // The word's last key may still be on its way into the application: the caret is read once it
  // has landed (or the user typed on, or a short while passed). The keys of a word that ended
  // while the user's keys were held reach the application in one burst at the release, often
  // just before this: the user typing on then is no sign that the word is not there yet. The
  // read that ends the wait is the one judged: every read is a few round trips to the target.
  // The text that stands before the caret: the typed word and the character that ended it.
  std::string trailing = correction.original + boundaryOf(correction);
  const std::string lastTrailing = correction.withoutLead().original + boundaryOf(correction);
  // What stands after the caret matters only where the word or its replacement holds an opener
  // that an editor closes; every other word is read without it.
  const std::int64_t afterSpan = keytap::AutoClosers::mayClose(trailing) ||
                                         keytap::AutoClosers::mayClose(correction.replacement)
                                     ? closerReadSpan
                                     : 0;
  // Under the hold the word and the key that ended it are replaced together (below).
  const std::int64_t boundaryKept = values_.liveTap && values_.liveTap->holdingKeys() ? 0 : 1;
  // Where the typing waits for the field, when the word would show: the time since its end and
  // what the field's pace lately makes of the typing.
  const auto shownAfter = [&](std::string_view typed) -> std::optional<std::chrono::nanoseconds> {
    const auto since = values_.liveTap ? values_.liveTap->sinceWordEnded() : std::nullopt;
    if (!since) return std::nullopt;
    const auto typing = applier_->expectedReplacingNS(typed, correction.replacement, pid, boundaryKept);
    if (!typing) return std::nullopt;
    return *since + std::chrono::nanoseconds(static_cast<std::int64_t>(*typing));
  };
  // A word that would show too late already is left before its caret is read (a terminal by its
  // name is typed into with Backspaces, never waited for).
  if (!correction.lead) {
    facts.margin = correction.margin;
    facts.shownAfter = shownAfter(trailing);
    if (LiveInjection::slowBeforeRead(facts) && terminals().ask(scopeOf(pid), pid, false) == TerminalCheck::Answer::no) {
      refuseSlowField(correction, *facts.shownAfter, *probe);
      return;
    }
  }
  auto reading = readTypedWord(*probe, trailing, pid, values_.liveTap && values_.liveTap->holdingKeys(),
                               correction.lead ? std::string_view(lastTrailing) : std::string_view(), afterSpan);
  const std::uint64_t readNS = env_.clock.uptimeNanoseconds();
  // A terminal, known by its name or by its screen's role: what stands before its cursor is the
  // line as the program running there drew it, no field the word stands in; the word is judged
  // as unread (a fresh one is a medium confidence), and offered, never typed as the user types.
  const bool terminal = terminals().ask(scopeOf(pid), pid, reading.terminal) != TerminalCheck::Answer::no;
  if (reading.noText && !terminal) {
    // The keyboard's focus is on a control that holds no text (a button of KDE's editor's welcome
    // page, a list): Backspaces and letters typed there are no edit of the word.
    CorrectionLog::write(LogLine(
        "live.refused", {LogField("reason", LogLiteral("noText")), LogField::shape("word", correction.original)}));
    probe->clearAnchor();
    return;
  }
  if (terminal) {
    policy = LiveInjection::asTerminal(policy);
    facts.policy = policy;
    reading.caret = keytap::InjectionConfidence::Caret::unavailable();
    reading.trailing.reset();
  }
  // Where no element shows any text (a browser without its accessibility, a search that found no
  // element in time), the words before go with the word unread, as a fresh word itself goes; the
  // caret's judgement below holds for both.
  const bool nothingRead = reading.caret.kind == keytap::InjectionConfidence::Caret::Kind::unavailable && !terminal &&
                           probe->lastAXPath() == keytap::CaretProbe::AXPath::neither;
  if (correction.lead && !nothingRead &&
      !(reading.caret.kind == keytap::InjectionConfidence::Caret::Kind::caret && reading.trailing &&
        unicode::canonicallyEqual(*reading.trailing, trailing))) {
    // The words before are not as the corrector took them (a second blank, a word changed since):
    // only the last word is replaced, where it is a correction alone.
    auto alone = correction.lastWord();
    if (!alone) {
      CorrectionLog::write(LogLine("live.refused", {LogField("reason", LogLiteral("leadNotSeen")),
                                                    LogField::shape("word", correction.original)}));
      probe->clearAnchor();
      return;
    }
    CorrectionLog::write(LogLine("live.leadDropped", {LogField("reason", LogLiteral("notSeen")),
                                                      LogField::shape("lead", correction.lead->original)}));
    correction = std::move(*alone);
    trailing = lastTrailing;
    if (reading.trailing)
      reading.trailing = std::string(unicode::graphemeSuffix(*reading.trailing, unicode::graphemeCount(trailing)));
  }
  facts.margin = correction.margin;
  facts.confidence = keytap::InjectionConfidence::judge(reading.caret, reading.trailing, trailing, reading.sameElement,
                                                        age, false,
                                                        policy.contains(keytap::AppPolicyBits::verifiedSelection));
  CorrectionLog::write(
      LogLine("live.ax", {LogField("path", probe->lastAXPath()), LogField("caret", CorrectionLog::word(reading.caret)),
                          LogField("sameElement", reading.sameElement), LogField("terminal", terminal)}));
  // Chromium and the programs built on it show a page's text only when started with a switch of
  // their own: where no element was found the menu tells how to start them.
  if (const std::string scope = scopeOf(pid); CaretLocator::tier(scope) == CaretLocator::Tier::needsEnhancedFlag) {
    const bool before = caretNotices_.switchedOff.contains(scope);
    caretNotices_.elementSeen(scope, probe->lastAXPath() != keytap::CaretProbe::AXPath::neither);
    if (before != caretNotices_.switchedOff.contains(scope)) refreshMenu();
  }

  // Under the hold the word and the key that ended it are selected together and typed again:
  // a key the user still holds is let go of for the program's typing. Stepping over that key
  // first with a plain arrow is taken out of order by applications that hand each plain key
  // to the accessibility bus before they act on it but act on Shift and an arrow at once (Qt
  // 5's, where KDE's editor selects by a shortcut): the step landed after the selection and
  // undid it. Unheld, the key that ended the word stays as the user typed it: it may still be
  // held down, and a second press of a key that is down never reaches the application. An
  // application set to hints (a terminal) gets Backspaces instead: Shift and the arrows are
  // input there.
  const bool erasing = policy.contains(keytap::AppPolicyBits::hintOnly);
  facts.shownAfter = erasing ? std::nullopt : shownAfter(trailing);

  switch (LiveInjection::decide(facts)) {
    case LiveInjection::Step::refuseNoEngine:
    case LiveInjection::Step::refuseLexiconVeto: break;  // handled above
    case LiveInjection::Step::refuseConfidence: {
      const auto needed = keytap::InjectionConfidence::required(policy);
      CorrectionLog::write(LogLine(
          "live.refused", {LogField("reason", LogLiteral("confidence")), LogField::shape("word", correction.original),
                           LogField("confidence", CorrectionLog::word(facts.confidence)),
                           LogField("needed", CorrectionLog::word(needed)),
                           LogField("unmeasured", policy.contains(keytap::AppPolicyBits::unknownApp))}));
      const bool elementFound = probe->lastAXPath() != keytap::CaretProbe::AXPath::neither;
      if (keytap::InjectionConfidence::caretUnverifiable(policy, reading.caret, reading.sameElement, elementFound)) {
        const std::string bundleID = scopeOf(pid);
        lastResult_ = ExclusionRow::caretStatus(appName(bundleID));
        // Told once per application and run; the status line says it every time.
        if (caretNotices_.refused(bundleID)) showHUD(Kind::refused, "", "", lastResult_, pid, bundleID);
        refreshMenu();
      }
      probe->clearAnchor();
      return;
    }
    case LiveInjection::Step::apply: {
      // The typing must finish before the hold on the user's keys ends, and no key of theirs may
      // have reached the application past it: the replacement would land after it.
      if (values_.liveTap) {
        if (const auto unsafe = values_.liveTap->holdForTyping(liveTypingReserve)) {
          liveWordDropped(*unsafe);
          return;
        }
      }
      hint_.reset();
      // The hold stays on while the applier types (never ending on a word that stands in part).
      if (values_.liveTap && values_.liveTap->holdingKeys()) {
        applier_->keepHeldBy([tap = values_.liveTap.get()](std::uint64_t ns) {
          return tap->holdingKeys() && !tap->holdForTyping(std::chrono::nanoseconds(ns));
        });
      }
      // A word applied unasked is held to the bound again once it is selected: the field may have
      // turned out slower than its pace foretold.
      if (!force && values_.liveTap) {
        applier_->typeInTimeBy([tap = values_.liveTap.get()](std::uint64_t remainingNS) {
          const auto since = tap->sinceWordEnded();
          return !since || *since + std::chrono::nanoseconds(static_cast<std::int64_t>(remainingNS)) <=
                               LiveInjection::shownBound;
        });
      }
      // The read that judged the word, made with the user's keys held, is the one the stepped route
      // would make before it selects: nothing but the application could have moved the caret since.
      if (const auto& caret = probe->lastCaret();
          !erasing && caret && values_.liveTap && values_.liveTap->holdingKeys() &&
          reading.caret == keytap::InjectionConfidence::Caret::at(caret->range.location) && reading.trailing &&
          unicode::canonicallyEqual(*reading.trailing, trailing)) {
        applier_->caretReadBy(*caret);
      }
      const auto outcome = erasing
                               ? applier_->retypeTrailing(trailing, correction.replacement, pid,
                                                          keytap::InjectionSubsystem::correction, 64)
                               : applier_->replaceTrailing(trailing, correction.replacement, pid, policy,
                                                           keytap::InjectionSubsystem::correction, 64, boundaryKept);
      applier_->keepHeldBy(nullptr);
      applier_->typeInTimeBy(nullptr);
      // Where the word was read before the caret, the field is read again: the replacement must
      // stand there now (before the user's keys that waited come in).
      const std::uint64_t typedNS = env_.clock.uptimeNanoseconds();
      std::optional<keytap::CaretProbe::Reading> landed;
      if (outcome.applied && !erasing && reading.caret.kind == keytap::InjectionConfidence::Caret::Kind::caret) {
        landed = readReplacement(*probe, trailing, correction.replacement, pid, afterSpan);
        takeStrayClosers(correction, trailing, reading, *landed, pid);
      }
      // The typing is done (or stopped): the keys the user typed meanwhile go through now, after it,
      // paced by the field's answers where it showed how far the typing moved its caret.
      if (values_.liveTap) {
        if (const auto typedTo = applier_->typedTo()) values_.liveTap->typedTo(*typedTo);
        values_.liveTap->releaseKeys();
      }
      // Where a replacement's time went: the caret read (with the checks before it), the typing
      // and the round trip before the user's keys go.
      DiagnosticLog::write(
          LogLine("live.timing",
                  {LogField("read", between(enteredNS, readNS)), LogField("typing", between(readNS, typedNS)),
                   LogField("release", between(typedNS, env_.clock.uptimeNanoseconds()))}),
          DiagnosticLog::Channel::correction, DiagnosticLog::Level::debug);
      const auto wait = CorrectionLog::word(applier_->lastSelectionWait());
      if (!outcome.applied) {
        CorrectionLog::write(
            LogLine("live.refused",
                    {LogField("reason", LogLiteral("applier")), LogField::shape("word", correction.original),
                     LogField("applier", CorrectionLog::word(outcome.reason)), LogField("selectionWait", wait)}));
        // Typing that stopped after the word was selected leaves the user a selected word and
        // no idea why: they are told, in the menu and at the caret.
        if (OutcomeText::mayLeaveSelection(outcome.reason)) {
          lastResult_ = OutcomeText::describe(outcome.reason);
          noteRefusal(outcome.reason, lastResult_, pid, scopeOf(pid));
        }
      } else if (const bool seen = !landed || (landed->caret.kind == keytap::InjectionConfidence::Caret::Kind::caret &&
                                               landed->trailing &&
                                               unicode::canonicallyEqual(*landed->trailing, correction.replacement));
                 !seen) {
        // Typed, but the field does not show it: said as it is, with what stands there instead.
        // Nothing the user could undo changed: the correction before stays the one undo takes
        // back, and neither the status line nor the icon tells of a correction.
        CorrectionLog::write(LogLine(
            "live.unconfirmed",
            {LogField::shape("word", correction.original), LogField::shape("replacement", correction.replacement),
             LogField("caret", CorrectionLog::word(landed->caret)),
             LogField::shape("found", landed->trailing.value_or(std::string()))}));
      } else {
        acceptPending();
        const std::string scope = tracker_.current.value_or(std::string());
        caretNotices_.succeeded(scope);
        std::vector<layout::LayoutTable> layouts;
        for (const auto& [id, table] : snapshot_->tables) layouts.push_back(table);
        // A word the lexicon places in Ukrainian or Russian tells the live session which of the
        // two the next words are in ("Следующие" is no Ukrainian word).
        const layout::LayoutTable* typed = snapshot_->tableForActive(typedSourceID);
        if (spellLexicon_ && typed != nullptr && values_.liveTap) {
          if (const auto language = layout::GuardList::lexiconLanguage(correction.withoutLead(), *typed, layouts,
                                                                       *spellLexicon_)) {
            values_.liveTap->heardLanguage(*language);
          }
        }
        setPending(
            layout::AppliedCorrection(correction, typedSourceID, scope, pid, std::move(layouts), nowMilliseconds()));
        if (erasing) typedBlindAt_ = userKeyDowns_->count();
        setRejected(std::nullopt, std::nullopt, {});
        lastResult_ = OutcomeText::correctedWord(DisplayExcerpt::of(correction.original), undoChordText());
        CorrectionLog::write(
            LogLine("live.applied",
                    {LogField::shape("word", correction.original),
                     LogField::shape("replacement", correction.replacement), LogField("margin", correction.margin),
                     LogField("confidence", CorrectionLog::word(facts.confidence)), LogField("selectionWait", wait)}));
        // The status line and the icon tell of it; nothing shows at the caret and nothing is
        // spoken, so no chord is taken from the application while the user types on.
        flashCorrection();
      }
      refreshMenu();
      probe->clearAnchor();
      return;
    }
    case LiveInjection::Step::refuseSlowField: refuseSlowField(correction, *facts.shownAfter, *probe); return;
    case LiveInjection::Step::refuseOffer:
      CorrectionLog::write(LogLine(
          "hint.refused", {LogField("reason", LogLiteral("confidence")), LogField::shape("word", correction.original),
                           LogField("confidence", CorrectionLog::word(facts.confidence))}));
      probe->clearAnchor();
      return;
    case LiveInjection::Step::offer: {
      hint_ = PendingHint{
          correction, typedSourceID, pid, policy, age, env_.clock.uptimeNanoseconds(), userKeyDowns_->count()};
      showHUD(Kind::hint, correction.original, correctedWord(correction), "", pid, tracker_.current.value_or(""));
      CorrectionLog::write(LogLine("hint.offered", {LogField::shape("word", correction.original),
                                                    LogField::shape("replacement", correction.replacement),
                                                    LogField("margin", correction.margin)}));
      const std::string chord = hotkeys_ ? hotkeys_->shownBinding(HotkeyID::correct).globalDisplay()
                                         : HotkeyID::correct.defaultBinding().globalDisplay();
      lastResult_ = OutcomeText::offering(DisplayExcerpt::of(correction.replacement), chord);
      refreshMenu();
      // The anchor stays: the correct chord checks the caret again when it takes the offer.
      return;
    }
  }
}

void AppDelegate::takeStrayClosers(const layout::Correction& correction, std::string_view typed,
                                   const keytap::CaretProbe::Reading& before, const keytap::CaretProbe::Reading& after,
                                   std::int32_t pid) {
  using Kind = keytap::InjectionConfidence::Caret::Kind;
  const bool landed = after.caret.kind == Kind::caret && after.trailing &&
                      unicode::canonicallyEqual(*after.trailing, correction.replacement);
  if (!landed || !before.after || !after.after) return;
  // Closers the editor added while the replacement was typed (a quote it typed), then those it
  // put after the word for the opening brackets the user typed there, which the replacement took
  // away: an editor known to close brackets as they are typed put them there.
  const std::int64_t added = keytap::AutoClosers::addedWhileTyping(correction.replacement, *before.after, *after.after);
  std::int64_t stray = keytap::AutoClosers::strayAfterTyped(typed, correction.replacement, *before.after);
  if (stray > 0 && !BracketClosingEditors::closesAsTyped(scopeOf(pid), paths::xdgConfigHome())) stray = 0;
  if (added + stray == 0) return;
  const auto erased = applier_->eraseAfterCaret(added + stray, pid);
  if (erased.applied) {
    CorrectionLog::write(LogLine("live.closers", {LogField("added", added), LogField("stray", stray)}));
  } else {
    CorrectionLog::write(LogLine("live.closers", {LogField("added", added), LogField("stray", stray),
                                                  LogField("applier", CorrectionLog::word(erased.reason))}));
  }
}

bool AppDelegate::leadHolds(const layout::Correction& correction, const std::string& typedSourceID,
                            keytap::AppPolicyBits policy, bool force) const {
  const auto& lead = *correction.lead;
  // Applied unasked as a whole only where the last word alone would be, if it would.
  if (!force && lead.wordAlone && !keytap::AppRules::appliesAutomatically(level_, policy, correction.margin) &&
      keytap::AppRules::appliesAutomatically(level_, policy, lead.wordMargin)) {
    return false;
  }
  return !spellLexicon_ ||
         !layout::GuardList::leadVetoed(level_.lexiconVeto, correction, typedSourceID, *spellLexicon_);
}

void AppDelegate::pendingChanged() {
  // A newer correction ends the offer to never correct the previous one.
  if (!neverCorrect_ || !neverCorrect_->offer()) return;
  if (hud_) {
    hud_->dismiss(CorrectionHUDController::DismissReason::actionTaken);
  } else {
    neverCorrect_->release();
  }
}

void AppDelegate::modulesChanged() {
  registerModuleChords();
  if (!settings().modules().contains(ModuleChoice::layout)) {
    stopLiveTap(l10n::localized(textDomain, "live correction: the layout module is off"));
  } else {
    startLiveTapIfPossible();
  }
  refreshMenu();
}

void AppDelegate::stopLiveTap(std::string status) {
  liveTapStatus_ = std::move(status);
  if (!liveTapStarted_ || !values_.liveTap) return;
  // The tap takes the pool as it is now (no session without layouts), then stops; it starts
  // again when the ladder next holds.
  values_.liveTap->poolChanged();
  values_.liveTap->stop();
  liveTapStarted_ = false;
  hint_.reset();
  CorrectionLog::write(LogLine("tap.stopped"));
}

}  // namespace morvelt::app
