/*
 * Reads selections and the text before the caret from an in-memory accessibility tree. A snapshot
 * checks trust, focus, process and role, then reads the range and the text, and reads range and
 * focus again to catch changes made meanwhile. Each request can cost time on a shared fake clock,
 * so budgets are tested without waiting. Tests change the tree directly or through a hook that
 * runs before an answer is given.
 */
#include <gtest/gtest.h>

#include "KeyTapCore/SelectionReader.h"
#include "Platform/Accessibility/InMemoryAccessibilityReader.h"
#include "Platform/Base/InMemoryClock.h"

using namespace morvelt;
using namespace morvelt::keytap;
using Request = InMemoryAccessibilityReader::Request;
using F = SelectionReadFailure;

namespace {

// The order of the members matters: the tree is built from the clock and the reader from both. The
// field belongs to process 100 and has "wörld" selected, 5 units from offset 6.
struct Fixture {
  InMemoryClock clock;
  InMemoryAccessibilityReader ax{&clock};
  SelectionReader reader{ax, clock};
  Fixture() {
    ax.addField("field", 100, "hello wörld", {6, 5});
    ax.focus("field");
  }
  // The defaults match the fixture's field, so a plain call succeeds until a test breaks
  // something.
  Result<SelectionSnapshot, F> snapshot(bool caret = false, std::optional<std::uint64_t> budget = std::nullopt,
                                        std::int32_t pid = 100) {
    return reader.selectionSnapshot(pid, false, caret, budget);
  }
};

}  // namespace

TEST(SelectionReader, ClassifiesRangeAndText) {
  struct Row {
    AXRange range;
    std::optional<std::string> text;
    bool caret;
    std::optional<F> failure;
  };
  // Text has to be as long as the range says, counted in UTF-16 units. Text reported for an empty
  // range is a contradiction even where a caret is accepted. Missing text means notText for a real
  // selection, while for an empty range the caller's wish for a caret decides.
  const Row rows[] = {
      {{-1, 0}, std::nullopt, true, F::unverifiableSelection},
      {{3, 0}, "x", true, F::unverifiableSelection},
      {{3, 0}, "", true, std::nullopt},
      {{3, 0}, std::nullopt, false, F::emptySelection},
      {{3, 2}, std::nullopt, true, F::notText},
      {{3, 2}, "ab", false, std::nullopt},
      {{3, 2}, "", false, F::unverifiableSelection},
      {{3, 2}, "\U0001F600", false, std::nullopt},  // two UTF-16 units
      {{3, 2}, "abc", false, F::unverifiableSelection},
  };
  for (const Row& row : rows) {
    const auto result = SelectionReader::classify(row.range, row.text, row.caret);
    EXPECT_EQ(result.ok(), !row.failure) << row.range.location << "," << row.range.length;
    // The second condition keeps error() from being called on a result that unexpectedly
    // succeeded; the check above has already reported that.
    if (row.failure && !result.ok()) {
      EXPECT_EQ(result.error(), *row.failure);
    }
  }
}

TEST(SelectionReader, SnapshotOfASelectionOrABareCaret) {
  Fixture f;
  auto s = f.snapshot();
  ASSERT_TRUE(s.ok()) << name(s.error());
  EXPECT_EQ(s->text, "wörld");
  EXPECT_EQ(s->range, (AXRange{6, 5}));
  EXPECT_EQ(s->pid, 100);
  EXPECT_TRUE(f.reader.selectionStillMatches(*s));

  f.ax.select("field", {4, 0});
  // A bare caret is a failure unless the caller asks for it.
  EXPECT_EQ(f.snapshot(false).error(), F::emptySelection);
  auto caret = f.snapshot(true);
  ASSERT_TRUE(caret.ok());
  EXPECT_EQ(caret->text, "");
  EXPECT_EQ(caret->range, (AXRange{4, 0}));
}

TEST(SelectionReader, SnapshotFailures) {
  struct Row {
    const char* what;
    std::function<void(Fixture&)> setUp;
    F failure;
  };
  // Each row spoils one thing in an otherwise good fixture. An unreadable pid counts as no focus,
  // whereas a readable but different one is a changed target.
  const Row rows[] = {
      {"untrusted", [](Fixture& f) { f.ax.trusted = false; }, F::notTrusted},
      {"nothing focused", [](Fixture& f) { f.ax.focused.reset(); }, F::noFocus},
      {"pid unreadable", [](Fixture& f) { f.ax.errors[Request::pid] = AXError::invalidUIElement; }, F::noFocus},
      {"another process", [](Fixture& f) { f.ax.elements["field"].pid = 200; }, F::targetChanged},
      {"a button", [](Fixture& f) { f.ax.elements["field"].role = "AXButton"; }, F::notText},
      {"a web area", [](Fixture& f) { f.ax.elements["field"].role = "AXWebArea"; }, F::notText},
      {"role read timed out", [](Fixture& f) { f.ax.errors[Request::role] = AXError::cannotComplete; }, F::timedOut},
      {"text disagrees with range", [](Fixture& f) { f.ax.elements["field"].selectedTextOverride = "wörl"; },
       F::unverifiableSelection},
      {"selection moves between the range reads",
       [](Fixture& f) {
         f.ax.beforeAnswer = [&f](Request r) {
           // The new selection is "hello", also 5 units long, so text and length agree with the
           // first range. Reading the range a second time is what reveals the move from 6 to 0.
           if (r == Request::selectedText) f.ax.select("field", {0, 5});
         };
       },
       F::unverifiableSelection},
      {"focus moves during the read",
       [](Fixture& f) {
         // The second field is in the same process, so comparing pids would not notice the change;
         // the focused element itself has to be looked up again.
         f.ax.addField("other", 100, "", {0, 0});
         f.ax.beforeAnswer = [&f](Request r) {
           if (r == Request::selectedText) f.ax.focused = "other";
         };
       },
       F::unverifiableSelection},
  };
  for (const Row& row : rows) {
    Fixture f;
    row.setUp(f);
    auto s = f.snapshot();
    ASSERT_FALSE(s.ok()) << row.what;
    EXPECT_EQ(s.error(), row.failure) << row.what << ": got " << name(s.error());
  }
}

TEST(SelectionReader, BudgetBoundsTheWholeSnapshot) {
  Fixture tiny;
  // One nanosecond short of 1 ms.
  EXPECT_EQ(tiny.snapshot(false, 999'999).error(), F::timedOut);
  EXPECT_EQ(tiny.ax.totalRequests(), 0) << "no message is sent with less than 1 ms left";

  Fixture blocked;
  blocked.ax.answerNS[Request::role] = 10'000'000'000;  // never answers in time
  const std::uint64_t start = blocked.clock.uptimeNanoseconds();
  EXPECT_EQ(blocked.snapshot(false, 40'000'000).error(), F::timedOut);
  // The fake clock moves by the time a request takes, so a read given its full 10 s would show
  // here.
  EXPECT_LE(blocked.clock.uptimeNanoseconds() - start, 40'000'000u) << "the role read only had the time left";

  Fixture slow;
  // Both focus lookups cost 30 ms, which leaves 20 of the 50 ms for the second.
  slow.ax.answerNS[Request::focusedElement] = 30'000'000;
  const std::uint64_t slowStart = slow.clock.uptimeNanoseconds();
  // The second focus lookup gets the 20 ms left, not the 30 ms it needs: it finds nothing.
  EXPECT_EQ(slow.snapshot(false, 50'000'000).error(), F::unverifiableSelection);
  EXPECT_LE(slow.clock.uptimeNanoseconds() - slowStart, 50'000'000u);
}

TEST(SelectionReader, StillMatchesComparesCodeUnits) {
  Fixture f;
  // This form has 4 code units and the decomposed one below has 5, though both look the same on
  // screen. A comparison that normalised the text would wrongly accept the second.
  f.ax.elements["field"].text = "caf\u00e9";
  f.ax.select("field", {0, 4});
  auto s = f.snapshot();
  ASSERT_TRUE(s.ok());
  f.ax.elements["field"].text = "cafe\u0301";
  f.ax.select("field", {0, 4});
  f.ax.elements["field"].selectedTextOverride = "cafe\u0301";
  EXPECT_FALSE(f.reader.selectionStillMatches(*s)) << "a decomposed letter is another text";
  f.ax.elements["field"].selectedTextOverride.reset();
  f.ax.elements["field"].text = "caf\u00e9";
  EXPECT_TRUE(f.reader.selectionStillMatches(*s));
  // The field's text is unchanged here; moving the selection is enough to fail the match.
  f.ax.select("field", {1, 3});
  EXPECT_FALSE(f.reader.selectionStillMatches(*s));
}

TEST(SelectionReader, WindowBeforeTheCaret) {
  Fixture f;
  std::string text;
  for (int i = 0; i < 50; ++i) text += "0123456789";
  f.ax.elements["field"].text = text;
  using CF = CaretReadFailure;

  f.ax.select("field", {10, 0});
  auto w = f.reader.readBeforeCaretWindow(128);
  ASSERT_TRUE(w.ok());
  EXPECT_EQ(w->text, "0123456789");
  // Fewer than 128 characters stand before the caret, so the window begins at offset 0.
  EXPECT_TRUE(w->reachesFieldStart);
  EXPECT_TRUE(w->answeredInFull);

  f.ax.select("field", {500, 0});
  w = f.reader.readBeforeCaretWindow(128);
  ASSERT_TRUE(w.ok());
  // The window ends at the caret: 500 - 128 = 372.
  EXPECT_EQ(w->text, text.substr(372, 128));
  EXPECT_FALSE(w->reachesFieldStart);

  // The field now hands back at most 5 characters of the 10 asked for. A short answer cannot prove
  // where it begins, so reaching the start is denied as well, although the caret is at 10 as
  // before.
  f.ax.elements["field"].stringForRangeLimit = 5;
  f.ax.select("field", {10, 0});
  w = f.reader.readBeforeCaretWindow(128);
  ASSERT_TRUE(w.ok());
  EXPECT_FALSE(w->answeredInFull);
  EXPECT_FALSE(w->reachesFieldStart);
  f.ax.elements["field"].stringForRangeLimit.reset();

  f.ax.select("field", {0, 0});
  EXPECT_EQ(f.reader.readBeforeCaretWindow(128).error(), CF::atStart);
  f.ax.select("field", {3, 2});
  EXPECT_EQ(f.reader.readBeforeCaretWindow(128).error(), CF::notACaret);
  // The selection {3, 2} is still in place, yet the answer is not notACaret: a window of zero is
  // turned down first.
  EXPECT_EQ(f.reader.readBeforeCaretWindow(0).error(), CF::unreadable);
  EXPECT_FALSE(f.reader.textBeforeCaret(4).has_value());
  f.ax.select("field", {4, 0});
  EXPECT_EQ(f.reader.textBeforeCaret(4), "0123");
}

TEST(SelectionReader, FocusedApplicationRoleAndStatus) {
  Fixture f;
  EXPECT_EQ(f.reader.focusedApplicationPID(0.05f), 100);
  // A pid of 0 stands for no application and must come back as an empty value, not as a process.
  f.ax.focusedApplication = 0;
  EXPECT_FALSE(f.reader.focusedApplicationPID(0.05f).has_value());
  EXPECT_EQ(f.reader.focusedRole(std::nullopt), "AXTextField");
  EXPECT_EQ(f.reader.focusedElementStatus(std::nullopt), AXError::success);

  // Without a system-wide focus, the lookup works just for callers who name a process; with no pid
  // there is nothing to fall back on and the status is noValue.
  f.ax.focused.reset();
  f.ax.focusedByApp[100] = "field";
  EXPECT_EQ(f.reader.focusedRole(100), "AXTextField") << "falls back to the application's own element";
  EXPECT_EQ(f.reader.focusedElementStatus(100), AXError::success);
  EXPECT_EQ(f.reader.focusedElementStatus(std::nullopt), AXError::noValue);
}
