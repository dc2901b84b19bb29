#include <gtest/gtest.h>

#include <string>

#include "KeyTapCore/ApplyPlan.h"
#include "Platform/Keyboard/KeyEvents.h"

using namespace morvelt;
using namespace morvelt::keytap;

namespace {

std::string repeat(std::string_view unit, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += unit;
  return s;
}

Result<ApplyPlan, PlanError> plan(std::string_view replacement, std::string_view span, std::int64_t limit = 64) {
  return ApplyPlanBuilder::mechanismB(replacement, span, limit, Gaps::defaults(), InjectionSubsystem::correction, 77);
}

}  // namespace

TEST(ApplyPlan, RefusalsComeInTheirOrder) {
  struct Row {
    const char* what;
    std::string replacement;
    std::string span;
    std::int64_t limit;
    PlanError expected;
  };
  const Row rows[] = {
      {"empty replacement even with a long span", "", repeat("a", 100), 64, PlanError::emptyReplacement()},
      {"line feed before length", repeat("x", 300) + "\n" + repeat("x", 299), "ab", 64,
       PlanError::replacementContainsLineBreak()},
      {"CR LF is one character", "a\r\nb", "", 64, PlanError::replacementContainsLineBreak()},
      {"line separator", "a\u2028b", "", 64, PlanError::replacementContainsLineBreak()},
      {"next line", "a\u0085b", "", 64, PlanError::replacementContainsLineBreak()},
      {"513 units", repeat("y", 513), "", 64, PlanError::replacementTooLong(513)},
      {"65 characters over a limit of 64", "z", repeat("q", 65), 64, PlanError::selectionTooLong(65)},
      {"combining accent", "z", "e\u0301", 64, PlanError::spanNotOneToOne(1, 2)},
      {"astral emoji", "z", "a\U0001F600", 64, PlanError::spanNotOneToOne(2, 3)},
  };
  for (const Row& row : rows) {
    auto p = plan(row.replacement, row.span, row.limit);
    ASSERT_FALSE(p.ok()) << row.what;
    EXPECT_EQ(p.error(), row.expected) << row.what << ": got " << p.error().describe();
  }
}

TEST(ApplyPlan, WritabilityOfReplacements) {
  EXPECT_EQ(writability(repeat("y", 512)).kind, ReplacementWritability::Kind::writable);
  EXPECT_EQ(writability(""), ReplacementWritability{});
  EXPECT_EQ(writability("tab\there").kind, ReplacementWritability::Kind::writable);
  EXPECT_EQ(writability(repeat("щ", 600)), (ReplacementWritability{ReplacementWritability::Kind::tooLong, 600}));
  EXPECT_EQ(writability(repeat("щ", 600) + "\n").kind, ReplacementWritability::Kind::hasLineBreak);
}

TEST(ApplyPlan, SelectsTheSpanThenTypesTheReplacementAsOneEvent) {
  auto p = plan("привіт", "ghb");
  ASSERT_TRUE(p.ok());
  const std::vector<SyntheticEvent> expected = {
      SyntheticEvent::flagsChange(EventFlags::shift),
      SyntheticEvent::key(vkLeftArrow, EventFlags::shift),
      SyntheticEvent::key(vkLeftArrow, EventFlags::shift),
      SyntheticEvent::key(vkLeftArrow, EventFlags::shift),
      SyntheticEvent::gap(30'000'000),
      SyntheticEvent::flagsChange(0),
      SyntheticEvent::unicode("привіт", vkUnicodeCarrier),
  };
  EXPECT_EQ(p->events, expected);
  EXPECT_EQ(p->selectionGraphemes, 3);
  EXPECT_EQ(p->replacement, "привіт");
  EXPECT_EQ(p->expectedFrontPID, 77);

  auto atCaret = plan("x", "");
  ASSERT_TRUE(atCaret.ok());
  EXPECT_EQ(atCaret->events, std::vector<SyntheticEvent>{SyntheticEvent::unicode("x", 0)});
  EXPECT_TRUE(plan(repeat("y", 512), "").ok());

  auto wide = plan("z", repeat("q", 65), 500);
  ASSERT_TRUE(wide.ok());
  EXPECT_EQ(std::count(wide->events.begin(), wide->events.end(), SyntheticEvent::key(vkLeftArrow, EventFlags::shift)),
            65);
}

TEST(ApplyPlan, GapsBetweenKeysAndAfterTheChord) {
  Gaps gaps;
  gaps.keyToKey = 2'000'000;
  gaps.phase = 5'000'000;
  auto p = ApplyPlanBuilder::mechanismB("abc", "xyz", 64, gaps, InjectionSubsystem::correction, 1);
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(std::count(p->events.begin(), p->events.end(), SyntheticEvent::gap(2'000'000)), 2);
  ASSERT_GE(p->events.size(), 3u);
  EXPECT_EQ(p->events[p->events.size() - 3], SyntheticEvent::flagsChange(0));
  EXPECT_EQ(p->events[p->events.size() - 2], SyntheticEvent::gap(5'000'000));
}

TEST(ApplyPlan, SelectionOnlyAndCollapse) {
  auto empty = ApplyPlanBuilder::selection("", 64, Gaps::defaults(), InjectionSubsystem::selectionProbe, 3);
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->events.empty());
  auto two = ApplyPlanBuilder::selection("ab", 64, Gaps::defaults(), InjectionSubsystem::selectionProbe, 3);
  ASSERT_TRUE(two.ok());
  EXPECT_EQ(two->selectionGraphemes, 2);
  EXPECT_TRUE(two->replacement.empty());
  EXPECT_EQ(ApplyPlanBuilder::selection("e\u0301", 64, Gaps::defaults(), InjectionSubsystem::correction, 3).error(),
            PlanError::spanNotOneToOne(1, 2));

  const ApplyPlan c = ApplyPlanBuilder::collapse(InjectionSubsystem::correction, 9);
  EXPECT_EQ(c.events, std::vector<SyntheticEvent>{SyntheticEvent::key(vkRightArrow, 0)});
  EXPECT_EQ(c.selectionGraphemes, 0);
  EXPECT_EQ(c.expectedFrontPID, 9);

  // Characters after the caret go with Shift and the Right arrow, then one Backspace.
  const ApplyPlan e = ApplyPlanBuilder::erasingAfter(2, Gaps::defaults(), InjectionSubsystem::correction, 9);
  const std::vector<SyntheticEvent> erasing{SyntheticEvent::flagsChange(EventFlags::shift),
                                            SyntheticEvent::key(vkRightArrow, EventFlags::shift),
                                            SyntheticEvent::key(vkRightArrow, EventFlags::shift),
                                            SyntheticEvent::gap(Gaps::defaults().afterChord),
                                            SyntheticEvent::flagsChange(0),
                                            SyntheticEvent::key(vkBackspace, 0)};
  EXPECT_EQ(e.events, erasing);
  EXPECT_TRUE(ApplyPlanBuilder::erasingAfter(0, Gaps::defaults(), InjectionSubsystem::correction, 9).events.empty());
}
