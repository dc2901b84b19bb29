#include <gtest/gtest.h>

#include "KeyTapCore/CaretProbe.h"
#include "Platform/Accessibility/InMemoryAccessibilityReader.h"

using namespace std::chrono_literals;
using namespace morvelt;
using namespace morvelt::keytap;
using Caret = InjectionConfidence::Caret;

TEST(CaretProbe, ReadsTheCaretAfterTheTypedWord) {
  InMemoryAccessibilityReader ax;
  ax.addField("field", 100, "say ghbdsn", {10, 0});
  ax.addField("other", 100, "ghbdsn", {6, 0});
  ax.focus("field");
  CaretProbe probe(ax);

  EXPECT_EQ(probe.read(6, 100), (CaretProbe::Reading{Caret::at(10), "ghbdsn", std::nullopt}));
  EXPECT_EQ(probe.lastAXPath(), CaretProbe::AXPath::systemWide);
  // A bare caret read stands as a read of the field's selection: its element and process.
  ASSERT_TRUE(probe.lastCaret().has_value());
  EXPECT_EQ(probe.lastCaret()->pid, 100);
  EXPECT_EQ(probe.lastCaret()->range, (AXRange{10, 0}));
  EXPECT_EQ(probe.lastCaret()->element, ax.focusedElement(std::nullopt, 0.25f).value());
  ASSERT_TRUE(probe.anchorToFocused(100));
  EXPECT_EQ(probe.read(6, 100), (CaretProbe::Reading{Caret::at(10), "ghbdsn", true}));

  ax.focus("other");
  EXPECT_EQ(probe.read(6, 100), (CaretProbe::Reading{Caret::unavailable(), std::nullopt, false}))
      << "another field with the same text is still another field";

  ax.focus("field");
  ax.select("field", {3, 0});
  EXPECT_EQ(probe.read(5, 100), (CaretProbe::Reading{Caret::at(3), std::nullopt, true}));
  ax.select("field", {0, 0});
  EXPECT_EQ(probe.read(5, 100).caret, Caret::zeroZero());
  ax.select("field", {2, 4});
  EXPECT_EQ(probe.read(5, 100).caret, Caret::selection(4));
  EXPECT_FALSE(probe.lastCaret().has_value()) << "a selection is no caret to stand for";
  EXPECT_EQ(probe.read(0, 100).caret, Caret::unavailable());

  ax.focused.reset();
  ax.focusedByApp[100] = "field";
  probe.clearAnchor();
  EXPECT_EQ(probe.read(5, 100).caret, Caret::selection(4));
  EXPECT_EQ(probe.lastAXPath(), CaretProbe::AXPath::perApplication);
  EXPECT_FALSE(probe.anchorToFocused(std::nullopt));
  EXPECT_EQ(probe.lastAXPath(), CaretProbe::AXPath::neither);
  EXPECT_EQ(rawValue(CaretProbe::AXPath::perApplication), "perApplication");
  EXPECT_EQ(axPath("neither"), CaretProbe::AXPath::neither);
  EXPECT_FALSE(axPath("Neither").has_value());
}

TEST(InjectionConfidence, JudgesTheReading) {
  struct Row {
    const char* what;
    Caret caret;
    std::optional<std::string> trailing;
    std::string expected;
    std::optional<bool> same;
    std::chrono::nanoseconds age;
    bool invalidated;
    bool routed;
    InjectionConfidence result;
  };
  const auto high = InjectionConfidence::high;
  const auto medium = InjectionConfidence::medium;
  const auto abort = InjectionConfidence::abort;
  const Row rows[] = {
      {"trailing text equals the word", Caret::at(10), "ghbdsn", "ghbdsn", std::nullopt, 5s, false, false, high},
      {"canonically equal", Caret::at(10), "cafe\u0301", "caf\u00e9", true, 5s, false, false, high},
      {"another element", Caret::at(10), "ghbdsn", "ghbdsn", false, 0s, false, false, abort},
      {"invalidated", Caret::at(10), "ghbdsn", "ghbdsn", true, 0s, true, false, abort},
      {"nothing expected", Caret::at(10), "", "", true, 0s, false, false, abort},
      {"a selection", Caret::selection(3), std::nullopt, "abc", true, 0s, false, true, abort},
      {"caret before the word", Caret::at(3), std::nullopt, "hello", true, 1s, false, false, abort},
      {"caret before the word, verified route", Caret::at(3), std::nullopt, "hello", true, 1s, false, true, medium},
      {"zeroZero within 2 s", Caret::zeroZero(), std::nullopt, "abc", std::nullopt, 2s, false, false, medium},
      {"zeroZero after 2 s", Caret::zeroZero(), std::nullopt, "abc", std::nullopt, 2s + 1ns, false, false, abort},
      {"unavailable within 2 s", Caret::unavailable(), std::nullopt, "abc", true, 1s, false, false, medium},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(InjectionConfidence::judge(row.caret, row.trailing, row.expected, row.same, row.age, row.invalidated,
                                         row.routed),
              row.result)
        << row.what;
  }
}

TEST(InjectionConfidence, RequirementsAndUnverifiableCarets) {
  const auto unknown = AppPolicyBits::unknownApp;
  EXPECT_EQ(InjectionConfidence::required(unknown), InjectionConfidence::high);
  EXPECT_EQ(InjectionConfidence::required(AppPolicyBits(0x40)), InjectionConfidence::medium);
  EXPECT_FALSE(InjectionConfidence::medium.meets(InjectionConfidence::high));
  EXPECT_TRUE(InjectionConfidence::medium.meets(InjectionConfidence::medium));
  EXPECT_TRUE(InjectionConfidence::high.meets(InjectionConfidence::high));
  EXPECT_FALSE(InjectionConfidence::abort.meets(InjectionConfidence::medium));

  EXPECT_TRUE(InjectionConfidence::caretUnverifiable(unknown, Caret::zeroZero(), std::nullopt, true));
  EXPECT_TRUE(InjectionConfidence::caretUnverifiable(AppPolicyBits(0xC8), Caret::unavailable(), true, true));
  EXPECT_FALSE(InjectionConfidence::caretUnverifiable(unknown, Caret::zeroZero(), std::nullopt, false));
  EXPECT_FALSE(InjectionConfidence::caretUnverifiable(unknown, Caret::zeroZero(), false, true));
  EXPECT_FALSE(InjectionConfidence::caretUnverifiable(AppPolicyBits(0x0A), Caret::zeroZero(), true, true));
  EXPECT_FALSE(InjectionConfidence::caretUnverifiable(unknown, Caret::at(4), true, true));
}

TEST(RevertGuard, DecidesWhetherAnUndoMayRetype) {
  using V = RevertGuard::Verdict;
  struct Row {
    std::string expected;
    std::optional<std::string> seen;
    std::optional<std::int32_t> front;
    std::int64_t age;
    V verdict;
  };
  const Row rows[] = {
      {"привіт ", "привіт ", 100, 600'000, V::safe},
      {"привіт ", std::nullopt, 100, 15'000, V::unverifiable},
      {"привіт ", std::nullopt, 100, 15'001, V::tooLate},
      {"привіт ", "привет ", 100, 10, V::textChanged},
      {"", "", 100, 10, V::textChanged},
      {"привіт ", "привіт ", 200, 10, V::wrongApplication},
      {"привіт ", "привіт ", std::nullopt, 10, V::wrongApplication},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(RevertGuard::judge(row.expected, row.seen, 100, row.front, row.age, 15'000), row.verdict)
        << RevertGuard::name(row.verdict) << " " << row.age;
  }
}
