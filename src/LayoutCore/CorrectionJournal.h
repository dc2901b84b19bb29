#pragma once
// What the application remembers of a correction it applied, and what the learned
// exceptions take from it. The pending `AppliedCorrection` is the unit that the undo hot key
// reverts, that never-correct turns into a rule, and that is accepted when the next
// correction is applied or the program quits; `CorrectionJournal` turns it into exception
// keys and feeds the exception index: an undo teaches a penalty, a never-correct writes a
// hard-skip row, an acceptance decays penalties (through `ExceptionIndex::accepted`).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "LayoutCore/ExceptionIndex.h"
#include "LayoutCore/ExceptionKey.h"
#include "LayoutCore/LayoutTable.h"
#include "LayoutCore/SelectionCorrection.h"
#include "LayoutCore/StreamCorrector.h"

namespace morvelt::layout {

struct AppliedCorrection {
  SelectionCorrection correction;  // the corrector's result as applied
  std::string scope;               // bundle identifier of the application: the scope of its exceptions
  std::int32_t pid = 0;
  // The candidate tables the correction was computed with, by input-source identifier.
  std::vector<LayoutTable> layouts;
  std::int64_t appliedAt = 0;  // milliseconds since 1970
  // The user forced the conversion: its undo teaches nothing and it yields no rule.
  bool forced = false;
  bool toLineStart = false;  // it covered the line up to the caret

  AppliedCorrection(SelectionCorrection correction, std::string scope, std::int32_t pid,
                    std::vector<LayoutTable> layouts, std::int64_t appliedAt, bool forced, bool toLineStart);
  // A live correction: the typed word and its boundary character, replaced by the corrected
  // word and the same boundary, as one edit over the word.
  AppliedCorrection(const Correction& stream, std::string_view typedSourceID, std::string scope, std::int32_t pid,
                    std::vector<LayoutTable> layouts, std::int64_t appliedAt);

  [[nodiscard]] const std::string& original() const noexcept { return correction.original; }
  [[nodiscard]] const std::string& corrected() const noexcept { return correction.corrected; }

  friend bool operator==(const AppliedCorrection&, const AppliedCorrection&) = default;
};

namespace CorrectionJournal {

// The key of one corrected word and the word exactly as the user typed it.
struct Rule {
  ExceptionKey key;
  std::string sample;
  friend bool operator==(const Rule&, const Rule&) = default;
};

// One rule per corrected word, in edit order: edits without letters or numbers (retyped
// punctuation) give none, and a word corrected twice gives one. The key is made on the
// edit's typed layout when `layouts` holds it, otherwise from the text alone.
[[nodiscard]] std::vector<Rule> rules(const SelectionCorrection& correction, std::span<const LayoutTable> layouts);
// The keys of those rules, in the same order.
[[nodiscard]] std::vector<ExceptionKey> keys(const SelectionCorrection& correction,
                                             std::span<const LayoutTable> layouts);
// The rules of an applied correction; none when it was forced.
[[nodiscard]] std::vector<Rule> rules(const AppliedCorrection& applied);

// Learns from an undo: one undo per rule in the correction's scope. Returns the requests to
// offer a never-correct rule, in rule order. A forced correction teaches nothing.
[[nodiscard]] std::vector<Escalation> recordUndo(const AppliedCorrection& applied, ExceptionIndex& index,
                                                 std::int64_t at);
// Appends a hard-skip row for the rule; existing rows are not searched.
void neverCorrect(const Rule& rule, std::string_view scope, ExceptionIndex& index, std::int64_t at);

}  // namespace CorrectionJournal

}  // namespace morvelt::layout
