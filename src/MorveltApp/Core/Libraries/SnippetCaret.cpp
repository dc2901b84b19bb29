/*
 * Decides whether the caret moves back after a paste and words the result for the user and the
 * log. `before` runs first, and only its `move` result calls for the text applier; `after` then
 * turns what the applier did into a final decision. Both are pure functions of their arguments, so
 * the caller carries `cursorBack` from one to the other.
 */
#include "MorveltApp/Core/Libraries/SnippetCaret.h"

#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace morvelt::app {

using Case = SnippetCaret::Decision::Case;

// `move` shows no note because the outcome is still open at that point. The switch has no default,
// so a compiler can warn when a new case is not sorted here.
bool SnippetCaret::Decision::showsNote() const noexcept {
  switch (kind) {
    case Case::stayAtEnd:
    case Case::noTarget:
    case Case::noApplier:
    case Case::partial:
    case Case::refused: return true;
    case Case::none:
    case Case::move:
    case Case::moved: return false;
  }
  return false;
}

std::string SnippetCaret::Decision::note() const {
  if (!showsNote()) return {};
  // Stopped part-way, the caret is neither at the end nor where the snippet wants it.
  if (kind == Case::partial) return l10n::localized(textDomain, "the cursor stopped short of its place in the snippet");
  return l10n::localized(textDomain, "the cursor stayed at the end");
}

LogLine SnippetCaret::Decision::logLine() const {
  std::vector<LogField> fields{LogField("decision", caseName(kind)), LogField("cursorBack", cursorBack)};
  if (kind == Case::partial) fields.push_back(LogField("arrows", arrows));
  // Inserted at index 1, so the record reads decision, reason, cursorBack.
  if (kind == Case::refused) fields.insert(fields.begin() + 1, LogField("reason", reason));
  return LogLine("snippet.caret", std::move(fields));
}

SnippetCaret::Decision SnippetCaret::before(std::optional<std::int64_t> caretOffset, bool pasted, bool lockedToHints,
                                            bool hasTarget, bool hasApplier) {
  if (!caretOffset) return {Case::none, 0, 0};
  const std::int64_t back = *caretOffset;
  // An offset of 0 means the caret already stands where the snippet wants it.
  if (!pasted || back <= 0) return {Case::none, back, 0};
  // The limit is inclusive: 500 steps back still move, 501 stay at the end. This test precedes the
  // target and applier tests, so a move that is too far gives `stayAtEnd` even when there is no
  // target.
  if (back > longestMove || lockedToHints) return {Case::stayAtEnd, back, 0};
  if (!hasTarget) return {Case::noTarget, back, 0};
  if (!hasApplier) return {Case::noApplier, back, 0};
  return {Case::move, back, 0};
}

SnippetCaret::Decision SnippetCaret::after(std::int64_t cursorBack, const keytap::ApplyOutcome& outcome,
                                           std::int64_t arrowsPosted) {
  if (outcome.applied) return {Case::moved, cursorBack, 0};
  // Some arrows went out before the stop, so the count matters more than the refusal's reason,
  // which is dropped. With 3 of 10 posted the result is `partial` with `arrows` 3.
  if (arrowsPosted > 0) return {Case::partial, cursorBack, arrowsPosted};
  using Kind = keytap::RefusalReason::Kind;
  // Stays "other" for any refusal kind not named below, so a new kind still gets logged.
  LogLiteral reason = "other";
  switch (outcome.reason.kind) {
    case Kind::secureInput: reason = "secureInput"; break;
    case Kind::noPostEventPermission: reason = "noPostEventPermission"; break;
    case Kind::modifiersHeld: reason = "modifiersHeld"; break;
    case Kind::targetChanged: reason = "targetChanged"; break;
    case Kind::posted: reason = "posted"; break;
    default: break;
  }
  return {Case::refused, cursorBack, 0, reason};
}

LogLiteral caseName(SnippetCaret::Decision::Case kind) noexcept {
  switch (kind) {
    case Case::none: return "none";
    case Case::stayAtEnd: return "stayAtEnd";
    case Case::noTarget: return "noTarget";
    case Case::noApplier: return "noApplier";
    case Case::move: return "move";
    case Case::moved: return "moved";
    case Case::partial: return "partial";
    case Case::refused: return "refused";
  }
  return "none";
}

}  // namespace morvelt::app
