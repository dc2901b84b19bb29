#include "KeyTapCore/LiveSession.h"

#include <algorithm>
#include <iterator>

#include "KeyTapCore/AppRules.h"

#include "Platform/Base/Unicode.h"

namespace morvelt::keytap {

std::string_view name(LiveSession::Reason reason) noexcept {
  switch (reason) {
    case LiveSession::Reason::excluded: return "excluded";
    case LiveSession::Reason::secureInput: return "secureInput";
    case LiveSession::Reason::unknownLayout: return "unknownLayout";
    case LiveSession::Reason::nothing: return "nothing";
  }
  return "";
}

LiveSession::Decision LiveSession::completed(const std::vector<TypedKey>& keys, const TypedKey& boundary,
                                             std::uint8_t sourceSlot, std::int32_t frontPID, AppPolicyBits policy,
                                             bool secureInput, std::string_view scope) {
  if (secureInput) {
    corrector_.forgetLanguage();
    return Decision::leave(Reason::secureInput);
  }
  if (policy.intersects(AppPolicyBits::tapExclusion)) return Decision::leave(Reason::excluded);
  const layout::LayoutTable* table = layout_ ? layout_(sourceSlot) : nullptr;
  if (table == nullptr) return Decision::leave(Reason::unknownLayout);

  if (documentPID_ && *documentPID_ != frontPID) corrector_.forgetLanguage();
  documentPID_ = frontPID;

  // The application's rule mode may lift a level without triggers to whitespace (excluded
  // applications were left above).
  const layout::CommitTriggers triggers = AppRules::triggers(corrector_.triggers(), policy);
  const layout::StreamContext context{scope.empty() ? std::nullopt : std::optional<std::string_view>(scope), false,
                                      false, triggers};

  // A correction committed by the word's last key (a closing punctuation mark at a level
  // that commits on punctuation) is kept: nothing follows it, so it still ends at the caret.
  std::optional<layout::Correction> atLastKey;
  for (const TypedKey& key : keys) atLastKey = corrector_.typed(key.keyStroke(), *table, context);
  if (auto correction = corrector_.typed(boundary.keyStroke(), *table, context)) {
    return Decision::correct(std::move(*correction), frontPID);
  }
  if (atLastKey && !atLastKey->replacement.empty()) {
    // The closing mark now belongs to the typed word, and the space becomes the boundary, so
    // the word plus its boundary is still exactly the text before the caret.
    const auto clusters = unicode::graphemes(atLastKey->replacement);
    atLastKey->original += clusters.back();
    const std::string_view space = boundary.keyCode == layout::StreamCorrector::spaceKeyCode
                                       ? std::string_view(" ")
                                       : table->character(boundary.keyStroke()).value_or(std::string_view());
    atLastKey->replacement += space;
    atLastKey->selectLength += static_cast<std::int64_t>(unicode::graphemeCount(space));
    return Decision::correct(std::move(*atLastKey), frontPID);
  }

  std::string typed;
  for (const TypedKey& key : keys) {
    if (auto c = table->character(key.keyStroke())) typed += *c;
  }
  return Decision::leave(Reason::nothing, std::move(typed));
}

void LiveSession::invalidated(InvalidationReason reason) {
  using K = InvalidationReason::Kind;
  // What is typed next no longer follows the last word: the run of words corrected before it
  // does not go on into it (a word just corrected is no such break).
  if (reason.kind() != K::corrected) corrector_.endRun();
  // Home, End, Page Up and Page Down: the caret leaves the text being typed.
  constexpr std::uint16_t jumps[] = {115, 119, 116, 121};
  switch (reason.kind()) {
    case K::structuralKey:
    case K::commandKey:
    case K::overflow:
    case K::corrected:
    case K::inputSourceChanged:
    case K::wordBoundary:
    case K::keysAhead:
    case K::keysUnheld: return;
    case K::caretKey:
      if (std::find(std::begin(jumps), std::end(jumps), reason.keyCode()) != std::end(jumps)) {
        corrector_.forgetLanguage();
      }
      return;
    // Where the typed context ends (a click, a long pause, a field emptied past the word, the
    // caret sent elsewhere) the language of what comes next is not the last text's: a Russian
    // sentence must not make the Ukrainian one typed after it Russian.
    case K::mouseDown:
    case K::idleExpiry:
    case K::deletedBeyondBuffer:
    case K::tapDisabled:
    case K::appSwitch:
    case K::focusChange:
    case K::secureInput:
    case K::appExcluded:
    case K::paused:
    case K::screenLock: corrector_.forgetLanguage(); return;
  }
}

}  // namespace morvelt::keytap
