#pragma once
// The learned exception rows as the user sees and edits them: the never-correct rules, the undo
// penalties grouped by application, the short list of the status menu, and the checks and keys
// for adding a rule by hand. Pure functions; callers write changed rows back themselves.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "LayoutCore/ExceptionKey.h"
#include "LayoutCore/ExceptionRow.h"
#include "LayoutCore/LayoutTable.h"
#include "Platform/Base/Uuid.h"

namespace morvelt::rules::RulesModel {

using layout::ExceptionKey;
using layout::ExceptionRow;

// One never-correct rule. `word` is the row's sample text, or "—" when it has none; `scope` is
// empty for every application.
struct HardRule {
  Uuid id;
  std::string word;
  std::string scope;
  std::int64_t createdAt = 0;
  friend bool operator==(const HardRule&, const HardRule&) = default;
};

// The learned penalties of one scope.
struct PenaltyGroup {
  std::string scope;
  std::int64_t count = 0;
  double strongest = 0;
  std::int64_t undos = 0;
  friend bool operator==(const PenaltyGroup&, const PenaltyGroup&) = default;
};

// The status menu's rules: those shown, and how many were left out.
struct MenuRules {
  std::vector<HardRule> shown;
  std::int64_t more = 0;
  friend bool operator==(const MenuRules&, const MenuRules&) = default;
};

// The hard-skip rows, newest first (equal times: identifier text descending).
std::vector<HardRule> hardRules(const std::vector<ExceptionRow>& rows);
// The bias rows grouped by scope, strongest first (equal: scope ascending).
std::vector<PenaltyGroup> penalties(const std::vector<ExceptionRow>& rows);
// The hard rules for every application or for `here` first, then the rest, cut to `limit`.
MenuRules menuRules(const std::vector<ExceptionRow>& rows, std::string_view here, std::int64_t limit);
// The rows without any of the given identifier.
std::vector<ExceptionRow> removing(const Uuid& id, const std::vector<ExceptionRow>& rows);
// The rows without the bias rows of exactly that scope.
std::vector<ExceptionRow> clearingPenalties(std::string_view scope, const std::vector<ExceptionRow>& rows);
// The stored rows with the rows learned while they were not loaded: a learned row that is
// stored already (its identifier) adds nothing, a penalty for a word and scope the stored rows
// penalise already adds its undos to theirs (the penalty capped as an undo caps it), a
// never-correct rule they hold already adds nothing, and every other learned row follows the
// stored ones, in its order.
std::vector<ExceptionRow> withLearned(const std::vector<ExceptionRow>& stored,
                                      const std::vector<ExceptionRow>& learned);
// Why a word cannot be added as a rule for every application (localised), or nothing.
std::optional<std::string> rejection(std::string_view word, const std::vector<ExceptionRow>& existing);
// The key of a word: the first layout that types the whole word gives its key sequence;
// otherwise a key of the normalised text alone; nothing for a word that normalises to nothing.
std::optional<ExceptionKey> key(std::string_view word, const std::vector<layout::LayoutTable>& layouts);

std::ostream& operator<<(std::ostream& os, const HardRule& rule);
std::ostream& operator<<(std::ostream& os, const PenaltyGroup& group);

}  // namespace morvelt::rules::RulesModel
