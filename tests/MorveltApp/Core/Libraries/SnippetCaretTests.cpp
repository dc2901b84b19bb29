// Where the caret goes after a snippet paste, and when the user is told it stayed elsewhere.

#include <gtest/gtest.h>

#include "MorveltApp/Core/Libraries/SnippetCaret.h"

namespace morvelt::app {
namespace {

using Case = SnippetCaret::Decision::Case;
using keytap::ApplyOutcome;
using keytap::RefusalReason;

// Each row but the plain move spoils a single input, so a failing row points at one check. Having
// nothing to move (no offset, offset zero, copied without pasting) gives none, whereas a paste
// that should have moved but cannot gets a kind of its own.
TEST(SnippetCaret, BeforeMovingInTheOrderOfTheChecks) {
  struct Row {
    const char* name;
    std::optional<std::int64_t> offset;
    bool pasted, lockedToHints, target, applier;
    Case decision;
  };
  // The limit is inclusive: 500 still moves and 501 does not. An offset past it is not shortened
  // to 500; the caret stays at the end.
  const Row rows[] = {
      {"no cursor position", std::nullopt, true, false, true, true, Case::none},
      {"copied only", 3, false, false, true, true, Case::none},
      {"offset zero", 0, true, false, true, true, Case::none},
      {"too far", 501, true, false, true, true, Case::stayAtEnd},
      {"as far as allowed", 500, true, false, true, true, Case::move},
      {"hints only", 3, true, true, true, true, Case::stayAtEnd},
      {"no target", 3, true, false, false, true, Case::noTarget},
      {"no applier", 3, true, false, true, false, Case::noApplier},
  };
  for (const auto& row : rows) {
    const auto decision = SnippetCaret::before(row.offset, row.pasted, row.lockedToHints, row.target, row.applier);
    EXPECT_EQ(decision.kind, row.decision) << row.name;
  }
}

TEST(SnippetCaret, AMoveThatStopsPartWayShowsItsNote) {
  struct Row {
    const char* name;
    ApplyOutcome outcome;
    std::int64_t arrows;
    Case decision;
    bool note;
    std::string log;
  };
  // The outcome alone does not settle the kind. A refusal after two arrows is partial and logs the
  // arrow count; a refusal after zero arrows is refused and logs a reason instead. The reason
  // frontUnconfirmed is logged as other.
  const Row rows[] = {
      {"moved", ApplyOutcome::appliedWith(4), 4, Case::moved, false, "snippet.caret decision=moved cursorBack=4"},
      {"stopped after two", ApplyOutcome::refused(RefusalReason::Kind::targetChanged), 2, Case::partial, true,
       "snippet.caret decision=partial cursorBack=4 arrows=2"},
      {"refused at once", ApplyOutcome::refused(RefusalReason::Kind::secureInput), 0, Case::refused, true,
       "snippet.caret decision=refused reason=secureInput cursorBack=4"},
      {"refused while posting", ApplyOutcome::refused(RefusalReason::posted(keytap::AbortReason{})), 0, Case::refused,
       true, "snippet.caret decision=refused reason=posted cursorBack=4"},
      {"refused otherwise", ApplyOutcome::refused(RefusalReason::Kind::frontUnconfirmed), 0, Case::refused, true,
       "snippet.caret decision=refused reason=other cursorBack=4"},
  };
  for (const auto& row : rows) {
    const auto decision = SnippetCaret::after(4, row.outcome, row.arrows);
    EXPECT_EQ(decision.kind, row.decision) << row.name;
    EXPECT_EQ(decision.showsNote(), row.note) << row.name;
    // The expected wording follows from the row: empty without a note, one text for a partial
    // move, and one shared by the refusals whatever their reason.
    EXPECT_EQ(decision.note(), !row.note                       ? ""
                               : row.decision == Case::partial ? "the cursor stopped short of its place in the snippet"
                                                               : "the cursor stayed at the end")
        << row.name;
    EXPECT_EQ(decision.logLine().rendered(), row.log) << row.name;
  }
  // Decisions made before any move carry notes too: stayAtEnd tells the user, none stays silent.
  EXPECT_TRUE(SnippetCaret::before(501, true, false, true, true).showsNote());
  EXPECT_FALSE(SnippetCaret::before(std::nullopt, true, false, true, true).showsNote());
  // A missing offset is logged as 0, so the line keeps its cursorBack field.
  EXPECT_EQ(SnippetCaret::before(std::nullopt, true, false, true, true).logLine().rendered(),
            "snippet.caret decision=none cursorBack=0");
}

}  // namespace
}  // namespace morvelt::app
