// The correct and convert actions: the selection in the front application corrected (or
// converted) and typed over it; with nothing selected, the last word before the caret (correct)
// or the line up to the caret (convert); an open live offer applied by the correct chord. Each
// outcome goes to the status line, the heads-up display, the icon and one log record.

#include "LayoutCore/LastWord.h"
#include "LayoutCore/LineToCaret.h"
#include "MorveltApp/Core/Corrections/CorrectionLog.h"
#include "MorveltApp/Core/Corrections/OutcomeText.h"
#include "MorveltApp/Core/Hud/DisplayExcerpt.h"
#include "MorveltApp/Core/Hud/HUDDwell.h"
#include "MorveltApp/Core/Shell/AppDelegate.h"
#include "Platform/Base/Unicode.h"

namespace morvelt::app {
namespace {

using Kind = CorrectionHUDModel::Kind;
using keytap::AppPolicyBits;

// True as soon as one skipped word was held back by the user's own exception, whatever the other
// skips were for. The callers ask only when there are no edits at all, so that the status line can
// put an unchanged text down to the user's rule.
bool userRule(const layout::SelectionCorrection& correction) {
  for (const auto& skip : correction.skipped) {
    if (skip.reason == layout::GuardReason::userException) return true;
  }
  return false;
}

// The first list is taken by value and extended, so the caller's own fields lead the record and
// those of the second list follow in their order.
std::vector<LogField> with(std::vector<LogField> fields, const std::vector<LogField>& more) {
  fields.insert(fields.end(), more.begin(), more.end());
  return fields;
}

// Every table of the snapshot, by ascending identifier: what a correction is undone and
// learned with.
std::vector<layout::LayoutTable> allTables(const layout::LayoutSnapshot& snapshot) {
  std::vector<layout::LayoutTable> tables;
  for (const auto& [id, table] : snapshot.tables) tables.push_back(table);
  return tables;
}

}  // namespace

// The part that the applied and unchanged records share. Margins and skip reasons keep the order
// of the correction's own lists, with one margin per edit, so a correction without edits logs a
// count of 0 and an empty margin list.
std::vector<LogField> AppDelegate::verdict(const layout::SelectionCorrection& correction) {
  std::vector<double> margins;
  for (const auto& edit : correction.edits) margins.push_back(edit.margin);
  std::vector<CaseWord> skipped;
  for (const auto& skip : correction.skipped) skipped.push_back(CorrectionLog::word(skip.reason));
  return {LogField("edits", static_cast<long long>(correction.edits.size())), LogField("margins", margins),
          LogField("skipped", skipped), LogField("abandoned", static_cast<long long>(correction.abandoned.size())),
          LogField("language", correction.pooledLanguage)};
}

// Finds the table for the layout that is live now, not the one that was active when the snapshot
// was taken. The pointer returned leads into the given snapshot, so the caller has to keep that
// snapshot alive while using it. Null means that no active layout was resolved or that the
// snapshot has no table for it.
const layout::LayoutTable* AppDelegate::freshActiveLayout(const layout::LayoutSnapshot& snapshot) {
  const auto live = env_.layoutSource ? env_.layoutSource->currentKeyboardLayoutSourceID() : std::nullopt;
  const auto lease = layout::LayoutLease::resolve(snapshot, live);
  const layout::LayoutTable* table = lease.activeID ? snapshot.table(*lease.activeID) : nullptr;
  if (table != nullptr) {
    // The action goes on with the snapshot it has; the catalog catches up behind it.
    const bool otherKeyboard = env_.layoutSource && snapshot.keyboardType != env_.layoutSource->currentKeyboardType();
    // At most one catch-up is started, and the rebuild takes precedence over the lighter refresh.
    // A changed keyboard type asks for a rebuild even though a table was found. The result is
    // posted back and adopted later, so it cannot swap the table in the middle of this action.
    if (lease.needsRebuild || otherKeyboard) {
      catchUpLayouts(true);
    } else if (lease.needsRefresh) {
      catchUpLayouts(false);
    }
    return table;
  }
  // Without a table the caller refuses this time. The rebuild goes on behind the refusal, so a
  // later press may find the layout.
  if (lease.needsRebuild) catchUpLayouts(true);
  return nullptr;
}

// The three actions in this file come here only after the applier has reported success. A refused
// replacement therefore never becomes the pending correction and does not clear the rejected one
// from here.
void AppDelegate::correctionApplied(layout::AppliedCorrection applied) {
  setPending(std::move(applied));
  setRejected(std::nullopt, std::nullopt, {});
}

// Forced is the convert action, unforced the correct action. The checks run in a fixed order:
// engine, target, application policy, secure input, then an open offer, and only after those is
// the selection read. Each check that fails sets the status, writes its record and ends the
// action, so nothing has been read or typed by then.
void AppDelegate::runSelection(bool forced) {
  if (forced) CorrectionLog::write(LogLine("selection.forced"));
  // The status is stored before the menu is refreshed. The two caret methods have a shorter
  // version without the refresh, because this method refreshes once after they return.
  const auto refuse = [this](std::string status, const LogLine& line) {
    lastResult_ = std::move(status);
    CorrectionLog::write(line);
    refreshMenu();
  };
  // The snapshot the action started with, kept for its whole length.
  const std::shared_ptr<const layout::LayoutSnapshot> snapshot = snapshot_;
  keytap::SelectionReader* reader = selectionReader();
  if (!corrector_ || !snapshot || !applier_ || reader == nullptr) {
    refuse(OutcomeText::engineNotReady(), LogLine("selection.refused", {LogField("reason", LogLiteral("noEngine"))}));
    return;
  }
  const std::optional<std::string> bundleID = tracker_.current;
  const std::int32_t pid = tracker_.currentPID.value_or(0);
  // A missing process identifier was turned into 0 above, so this one test covers both no
  // application in front and an identifier that is not positive.
  if (pid < 1) {
    refuse(OutcomeText::noTarget(), LogLine("selection.refused", {LogField("reason", LogLiteral("noTarget"))}));
    return;
  }
  const AppPolicyBits policy = profiles_.policy(bundleID);
  const std::string scope = bundleID.value_or(std::string());
  // Exclusion is tested before the open offer is looked at, so an offer is not applied in an
  // application that is excluded by now.
  if (policy.contains(AppPolicyBits::excluded)) {
    refuse(OutcomeText::excluded(appName(scope)),
           LogLine("selection.refused", {LogField("reason", LogLiteral("excluded")), LogField::app("app", pid)}));
    return;
  }
  // An application set to hints takes nothing but an open offer.
  if (policy.contains(AppPolicyBits::hintOnly) && (forced || !hint_)) {
    // With an offer open, the correct chord gets past this check and the convert chord does not.
    // With no offer open, both are refused here.
    refuse(OutcomeText::hintOnly(appName(scope)),
           LogLine("selection.refused", {LogField("reason", LogLiteral("hintOnly")), LogField::app("app", pid)}));
    return;
  }
  // Polled before the offer and before the selection, so that neither typing nor reading begins
  // while secure input is on.
  if (secureInput_.poll()) {
    refuse(OutcomeText::secureInput(secureHolder_),
           LogLine("selection.refused", {LogField("reason", LogLiteral("secureInput"))}));
    return;
  }

  // The correct chord takes an open live offer instead, while it is fresh and still for the
  // application in front.
  if (!forced && hint_) {
    // The offer is copied out and cleared before it is judged, so it is used up whether it is
    // applied or refused. The next correct chord finds no offer and goes on to the selection.
    const PendingHint offer = *hint_;
    hint_.reset();
    const bool voiceOver = announcer_ && announcer_->isVoiceOverRunning();
    const auto dwell = HUDDwell::duration(Kind::hint, voiceOver);
    const auto elapsed = std::chrono::nanoseconds(env_.clock.uptimeNanoseconds() - offer.offeredAt);
    // Both times come from the same uptime clock, and the limit is the dwell of a hint, worked out
    // with VoiceOver's present state. The comparison is strict: an offer exactly as old as the
    // dwell is still taken, one nanosecond more and it has expired.
    if (elapsed > dwell) {
      refuse(OutcomeText::suggestionExpired(), LogLine("hint.refused", {LogField("reason", LogLiteral("expired"))}));
    } else if (offer.policy.contains(AppPolicyBits::hintOnly) && typedSince(offer.keyDowns, userKeyDowns_->count())) {
      // The word offered in a terminal may no longer stand before its cursor.
      refuse(OutcomeText::suggestionExpired(), LogLine("hint.refused", {LogField("reason", LogLiteral("typedSince"))}));
    } else if (offer.pid == pid) {
      if (hud_) hud_->dismiss(CorrectionHUDController::DismissReason::actionTaken);
      // The correction is injected with the source identifier, age and policy stored in the offer,
      // not with the policy looked up above. Only the process identifier is the current one, and
      // it has just been found equal to the offer's.
      injectLive(offer.correction, offer.typedSourceID, pid, offer.age, offer.policy, true);
    } else {
      refuse(OutcomeText::suggestionExpired(),
             LogLine("hint.refused", {LogField("reason", LogLiteral("applicationChanged"))}));
    }
    // The press ends here even when the offer was refused. Falling through would correct a
    // selection or a last word that the user did not ask about.
    return;
  }

  auto selection = reader->selectionSnapshot(pid, false, false, std::nullopt);
  if (!selection) {
    const keytap::SelectionReadFailure failure = selection.error();
    // An empty selection is the one reading failure that has a fallback. Any other failure is
    // refused below, since it does not show that nothing is selected.
    if (failure == keytap::SelectionReadFailure::emptySelection) {
      if (forced) {
        convertLineToCaret(bundleID, pid, policy);
      } else {
        correctLastWord(bundleID, pid, policy);
      }
      // Covers every way out of the two caret methods, which set the status line but leave the
      // menu alone.
      refreshMenu();
      return;
    }
    refuse(
        OutcomeText::describe(failure),
        LogLine("selection.refused", {LogField("reason", LogLiteral("unreadable")),
                                      LogField("reading", CorrectionLog::word(failure)), LogField::app("app", pid)}));
    return;
  }
  // A reference into the selection, which is handed to the applier below and still needed for the
  // log and the display. The selection must therefore not be moved from or reassigned before the
  // end of this method.
  const std::string& text = selection.value().text;

  const layout::LayoutTable* active = freshActiveLayout(*snapshot);
  if (active == nullptr) {
    refuse(OutcomeText::noActiveLayout(),
           LogLine("selection.refused", {LogField("reason", LogLiteral("noActiveLayout"))}));
    return;
  }
  const auto correction = forced ? corrector_->force(text, *active, scope) : corrector_->correct(text, *active, scope);
  const CaseWord activeID{active->sourceID()};
  if (correction.edits.empty()) {
    refuse(OutcomeText::unchanged(userRule(correction), forced),
           LogLine("selection.unchanged",
                   with({LogField::shape("text", text), LogField("active", activeID)}, verdict(correction))));
    return;
  }

  const auto outcome = applier_->replaceSelection(correction.corrected, selection.value());
  if (!outcome.applied) {
    // Written out instead of going through the refuse helper, because the refusal has to be noted
    // between setting the status and refreshing the menu. The note takes the status text, so that
    // is set first.
    lastResult_ = OutcomeText::describe(outcome.reason);
    CorrectionLog::write(
        LogLine("selection.refused", {LogField("reason", LogLiteral("applier")), LogField::shape("text", text),
                                      LogField::shape("replacement", correction.corrected),
                                      LogField("applier", CorrectionLog::word(outcome.reason))}));
    noteRefusal(outcome.reason, lastResult_, pid, scope);
    refreshMenu();
    return;
  }
  const auto edits = static_cast<long long>(correction.edits.size());
  correctionApplied(
      layout::AppliedCorrection(correction, scope, pid, allTables(*snapshot), nowMilliseconds(), forced, false));
  lastResult_ = OutcomeText::correctedWords(edits, undoChordText());
  flashCorrection();
  CorrectionLog::write(LogLine(
      "selection.applied", with({LogField::shape("text", text), LogField::shape("replacement", correction.corrected),
                                 LogField("active", activeID)},
                                verdict(correction))));
  awaitTyped(correction.corrected);
  showHUD(Kind::applied, text, correction.corrected, "", pid, scope);
  refreshMenu();
}

// Only the word goes to the corrector. The blanks between it and the caret are kept aside as the
// tail and joined on again for the replacement and for undo. The caller has already checked policy
// and secure input; neither is checked again here.
void AppDelegate::correctLastWord(const std::optional<std::string>& bundleID, std::int32_t pid, AppPolicyBits policy) {
  const auto refuse = [this](std::string status, const LogLine& line) {
    lastResult_ = std::move(status);
    CorrectionLog::write(line);
  };
  // This method holds its own share of the snapshot. The active table below points into it and
  // stays valid even if a newer snapshot is adopted.
  const std::shared_ptr<const layout::LayoutSnapshot> snapshot = snapshot_;
  keytap::SelectionReader* reader = selectionReader();
  if (!corrector_ || !snapshot || !applier_ || reader == nullptr) {
    refuse(OutcomeText::engineNotReady(), LogLine("lastWord.refused", {LogField("reason", LogLiteral("noEngine"))}));
    return;
  }
  const std::string scope = bundleID.value_or(std::string());
  const auto window = reader->readBeforeCaretWindow(128);
  if (!window) {
    refuse(OutcomeText::describe(window.error(), appName(scope)),
           LogLine("lastWord.refused",
                   {LogField("reason", LogLiteral("caretUnreadable")),
                    LogField("caret", CorrectionLog::word(window.error())), LogField::app("app", pid)}));
    // The display shows the status text that the refusal has just stored, so it has to come after
    // it.
    showHUD(Kind::refused, "", "", lastResult_, pid, scope);
    return;
  }
  const auto found = layout::LastWord::scan(window.value().text);
  if (!found) {
    // Reported in the words for an empty selection, since that is what led here: nothing was
    // selected, and there is no word to take instead.
    refuse(OutcomeText::describe(keytap::SelectionReadFailure::emptySelection),
           LogLine("lastWord.refused", {LogField("reason", LogLiteral("noWordBeforeCaret"))}));
    return;
  }
  const std::string word(found->word.text);
  const std::string tail(found->tail.text);
  const layout::LayoutTable* active = freshActiveLayout(*snapshot);
  if (active == nullptr) {
    refuse(OutcomeText::noActiveLayout(),
           LogLine("lastWord.refused", {LogField("reason", LogLiteral("noActiveLayout"))}));
    return;
  }
  const auto correction = corrector_->correct(word, *active, scope);
  if (correction.edits.empty()) {
    refuse(OutcomeText::unchanged(userRule(correction), false),
           LogLine("lastWord.unchanged", with({LogField::shape("word", word)}, verdict(correction))));
    return;
  }
  // The tail stands on both sides because the text to be replaced must reach up to the caret. If
  // the corrector turns "ghbdtn" into "привет" and one blank follows the word, "ghbdtn " is
  // replaced by "привет " and the blank survives.
  const auto outcome = applier_->replaceTrailing(word + tail, correction.corrected + tail, pid, policy,
                                                 keytap::InjectionSubsystem::correction, 64);
  if (!outcome.applied) {
    refuse(OutcomeText::describe(outcome.reason),
           LogLine("lastWord.refused", {LogField("reason", LogLiteral("applier")), LogField::shape("word", word),
                                        LogField("applier", CorrectionLog::word(outcome.reason))}));
    // Has to follow the refusal above, which stores the status text passed on here.
    noteRefusal(outcome.reason, lastResult_, pid, scope);
    return;
  }
  // Undo types back exactly what was replaced: the word and the blanks after it.
  correctionApplied(layout::AppliedCorrection(correction.appendingTail(tail), scope, pid, allTables(*snapshot),
                                              nowMilliseconds(), false, false));
  // One word was changed, so the status quotes it, where the selection and the line give a number
  // of edits.
  lastResult_ = OutcomeText::correctedWord(DisplayExcerpt::of(correction.corrected), undoChordText());
  flashCorrection();
  CorrectionLog::write(LogLine(
      "lastWord.applied", with({LogField::shape("word", word), LogField::shape("replacement", correction.corrected)},
                               verdict(correction))));
  // The tail was typed along with the word, so it belongs to the text awaited. The display below
  // leaves it out and shows the word alone.
  awaitTyped(correction.corrected + tail);
  showHUD(Kind::applied, word, correction.corrected, "", pid, scope);
}

// Forces the whole stretch from the start of the line to the caret, or refuses. A line that is too
// long, was read only in part or holds composed characters is not converted piecemeal.
void AppDelegate::convertLineToCaret(const std::optional<std::string>& bundleID, std::int32_t pid,
                                     AppPolicyBits policy) {
  const auto refuse = [this](std::string status, const LogLine& line) {
    lastResult_ = std::move(status);
    CorrectionLog::write(line);
  };
  const std::shared_ptr<const layout::LayoutSnapshot> snapshot = snapshot_;
  keytap::SelectionReader* reader = selectionReader();
  if (!corrector_ || !snapshot || !applier_ || reader == nullptr) {
    refuse(OutcomeText::engineNotReady(), LogLine("line.refused", {LogField("reason", LogLiteral("noEngine"))}));
    return;
  }
  const std::string scope = bundleID.value_or(std::string());
  const std::string convertChord = chordFor(HotkeyID::convertAll).globalDisplay();
  auto window = reader->readBeforeCaretWindow(layout::LineToCaret::readLength);
  // A window that was not answered in full is turned into a reading failure, so the branch below
  // handles both cases. Without this, a shortened text could pass for the complete line. The
  // last-word method makes no such demand.
  if (window && !window.value().answeredInFull) window = fail(keytap::CaretReadFailure::unreadable);
  if (!window) {
    refuse(
        OutcomeText::describe(window.error(), appName(scope)),
        LogLine("line.refused", {LogField("reason", LogLiteral("caretUnreadable")),
                                 LogField("caret", CorrectionLog::word(window.error())), LogField::app("app", pid)}));
    showHUD(Kind::refused, "", "", lastResult_, pid, scope);
    return;
  }
  // Whether the window reaches the start of the field is passed along, because the text by itself
  // cannot tell that.
  const auto span = layout::LineToCaret::scan(window.value().text, window.value().reachesFieldStart);
  if (!span) {
    // Only the line that is too long gets a display of its own. Any other refusal of the scan
    // counts as nothing to convert and shows in the status line alone.
    if (span.error() == layout::LineToCaret::Refusal::tooLong) {
      refuse(OutcomeText::lineTooLong(convertChord),
             LogLine("line.refused", {LogField("reason", LogLiteral("tooLong"))}));
      showHUD(Kind::refused, "", "", lastResult_, pid, scope);
    } else {
      refuse(OutcomeText::unchanged(false, true),
             LogLine("line.refused", {LogField("reason", LogLiteral("nothingOnLine"))}));
    }
    return;
  }
  const std::string text = span.value().text();
  // The counts agree only when each character the user sees is a single UTF-16 unit. An "e"
  // followed by a combining accent is one character but two units, so the line is refused; the
  // precomposed "é" is one of each and passes. An emoji stored as a surrogate pair is refused as
  // well.
  if (unicode::graphemes(text).size() != unicode::utf16Length(text)) {
    refuse(OutcomeText::lineHasComposedCharacters(convertChord),
           LogLine("line.refused", {LogField("reason", LogLiteral("composedCharacters"))}));
    showHUD(Kind::refused, "", "", lastResult_, pid, scope);
    return;
  }
  const layout::LayoutTable* active = freshActiveLayout(*snapshot);
  if (active == nullptr) {
    refuse(OutcomeText::noActiveLayout(), LogLine("line.refused", {LogField("reason", LogLiteral("noActiveLayout"))}));
    return;
  }
  const auto correction = corrector_->force(text, *active, scope);
  if (correction.edits.empty()) {
    refuse(OutcomeText::unchanged(userRule(correction), true),
           LogLine("line.unchanged", with({LogField::shape("text", text)}, verdict(correction))));
    return;
  }
  // The whole text up to the caret is replaced, so no tail is kept aside as for a last word. The
  // limit is the line scan's own maximum length.
  const auto outcome = applier_->replaceTrailing(text, correction.corrected, pid, policy,
                                                 keytap::InjectionSubsystem::correction,
                                                 layout::LineToCaret::maximumLength);
  if (!outcome.applied) {
    refuse(OutcomeText::describe(outcome.reason),
           LogLine("line.refused", {LogField("reason", LogLiteral("applier")), LogField::shape("text", text),
                                    LogField("applier", CorrectionLog::word(outcome.reason))}));
    // Only a typing stopped part-way, or an application in front that could not be confirmed,
    // may have left part of the line selected.
    noteRefusal(outcome.reason, lastResult_, pid, scope);
    return;
  }
  const auto edits = static_cast<long long>(correction.edits.size());
  // The last two flags tell the actions apart: a selection passes its forced state and false, a
  // last word false and false, a line true and true.
  correctionApplied(
      layout::AppliedCorrection(correction, scope, pid, allTables(*snapshot), nowMilliseconds(), true, true));
  lastResult_ = OutcomeText::correctedWords(edits, undoChordText());
  flashCorrection();
  CorrectionLog::write(LogLine(
      "line.applied", with({LogField::shape("text", text), LogField::shape("replacement", correction.corrected)},
                           verdict(correction))));
  awaitTyped(correction.corrected);
  showHUD(Kind::applied, text, correction.corrected, "", pid, scope);
}

}  // namespace morvelt::app
