#include <gtest/gtest.h>

#include "ClipCore/ClipSearch.h"
#include "ClipCore/TextNormalizer.h"
#include "LayoutCore/LayoutTable.h"
#include "support/TinyLayout.h"

using namespace morvelt::clip;
using morvelt::layout::KeyStroke;
using morvelt::layout::LayoutTable;
using morvelt::testing::tinyTable;

namespace {

// The keys g h b d s n e and the space bar in three layouts.
const LayoutTable kUS = tinyTable("com.apple.keylayout.US",
                                  {{5, "g"}, {4, "h"}, {11, "b"}, {2, "d"}, {1, "s"}, {45, "n"}, {14, "e"}, {49, " "}});
const LayoutTable kUA = tinyTable("com.apple.keylayout.Ukrainian-PC",
                                  {{5, "п"}, {4, "р"}, {11, "и"}, {2, "в"}, {1, "і"}, {45, "т"}, {14, "у"}, {49, " "}});
const LayoutTable kRU = tinyTable("com.apple.keylayout.RussianWin",
                                  {{5, "п"}, {4, "р"}, {11, "и"}, {2, "в"}, {1, "ы"}, {45, "т"}, {14, "у"}, {49, " "}});

ClipSearch identitySearch(std::int64_t variants = ClipSearch::maxVariants, std::int64_t terms = ClipSearch::maxTerms) {
  return ClipSearch(std::make_shared<IdentityQueryExpander>(), variants, terms);
}

// An expander that returns a fixed list, for the planner's de-duplication.
class FixedExpander final : public LayoutQueryExpanding {
 public:
  explicit FixedExpander(std::vector<QueryVariant> v) : variants_(std::move(v)) {}
  std::vector<QueryVariant> expand(std::string_view) const override { return variants_; }

 private:
  std::vector<QueryVariant> variants_;
};

}  // namespace

TEST(TextNormalizer, FoldedUnifiesCaseApostrophesGheAndIo) {
  struct Case {
    const char* in;
    const char* out;
  };
  const std::vector<Case> cases{
      {"Hello WORLD", "hello world"},
      {"\u0490\u0410\u041D\u041E\u041A \u0401\u0416", "\u0433\u0430\u043D\u043E\u043A \u0435\u0436"},  // ҐАНОК ЁЖ
      {"\u0457\u0436\u0430\u043A \u0454", "\u0457\u0436\u0430\u043A \u0454"},                          // ї and є stay
      {"\u044A\u044B", "\u044A\u044B"},                                                                // ъ ы stay
      {"\u0435\u0308\u0436", "\u0435\u0436"},        // е + diaeresis counts as ё
      {"\u0435\u0308\u0301", "\u0435\u0308\u0301"},  // not canonically ё
      {"\u043F\u0456\u0432'\u044F", "\u043F\u0456\u0432\u02BC\u044F"},
      {"\u043F\u0456\u0432\u2019\u044F", "\u043F\u0456\u0432\u02BC\u044F"},
      {"\u043F\u0456\u0432`\u044F", "\u043F\u0456\u0432\u02BC\u044F"},
      {"caf\u00E9", "caf\u00E9"},
      {"\u0130", "i\u0307"},  // full, locale-free lower-casing
  };
  for (const auto& c : cases) EXPECT_EQ(TextNormalizer::folded(c.in), c.out) << c.in;
}

TEST(TextNormalizer, CapKeepsWholeCharacters) {
  struct Case {
    std::string in;
    std::int64_t bytes;
    std::string out;
  };
  const std::vector<Case> cases{
      {"hello", 10, "hello"},
      {"hello", 5, "hello"},
      {"hello", 3, "hel"},
      {"\u0430\u0431\u0432", 5, "\u0430\u0431"},
      {"\u0430\u0431\u0432", 1, ""},
      {"a\U0001F1FA\U0001F1E6b", 5, "a"},  // the flag's 8 bytes are never split
      {"a\U0001F1FA\U0001F1E6b", 9, "a\U0001F1FA\U0001F1E6"},
      {"ab", 0, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TextNormalizer::cap(c.in, c.bytes), c.out) << c.in << " / " << c.bytes;
}

TEST(TextNormalizer, PreviewIsOneTrimmedLine) {
  struct Case {
    std::string in;
    std::int64_t limit;
    std::string out;
  };
  const std::vector<Case> cases{
      {"   first\n\n\nsecond\t\t", 512, "first second"},
      {"ab cd", 3, "ab"},
      {"a\r\nb\u2028c\u0085d\u00A0e", 100, "a b c d e"},
      {"\u043F\u0440\u0438\u0432\u0456\u0442", 3, "\u043F\u0440\u0438"},
      {"   ", 10, ""},
      {"abc", 0, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TextNormalizer::preview(c.in, c.limit), c.out) << c.in;
}

TEST(ClipSearch, PlansQuotedPrefixExpressions) {
  const auto search = identitySearch();
  EXPECT_EQ(search.matchPlan("Hello World"), (std::vector<MatchExpr>{{R"("hello" AND "world"*)", 0}}));
  EXPECT_EQ(search.matchPlan("say \"hi\""), (std::vector<MatchExpr>{{R"("say" AND """hi"""*)", 0}}));
  EXPECT_TRUE(search.matchPlan("").empty());
  EXPECT_TRUE(search.matchPlan(" \t\n ").empty());
  EXPECT_TRUE(identitySearch(0, 8).matchPlan("hello").empty());
  EXPECT_TRUE(identitySearch(7, 0).matchPlan("hello").empty());
  const auto ten = search.matchPlan("a b c d e f g h i j");
  ASSERT_EQ(ten.size(), 1u);
  EXPECT_EQ(ten[0].expr, R"("a" AND "b" AND "c" AND "d" AND "e" AND "f" AND "g" AND "h"*)");
  EXPECT_EQ(search.matchPlan("\u0490\u0440\u0443\u043D\u0442"),
            (std::vector<MatchExpr>{{"\"\u0433\u0440\u0443\u043D\u0442\"*", 0}}));
}

// A term in which the index finds no token matches nothing; it is dropped instead of
// emptying the whole search.
TEST(ClipSearch, TermsWithoutTokenCharactersAreDropped) {
  const auto search = identitySearch();
  EXPECT_EQ(search.matchPlan("hello ,"), (std::vector<MatchExpr>{{R"("hello"*)", 0}}));
  EXPECT_EQ(search.matchPlan("— hello !"), (std::vector<MatchExpr>{{R"("hello"*)", 0}}));
  EXPECT_TRUE(search.matchPlan(", ; !").empty());
  EXPECT_EQ(search.matchPlan("a+b @x"), (std::vector<MatchExpr>{{R"("a+b" AND "@x"*)", 0}}));
  EXPECT_EQ(search.matchPlan("+"), (std::vector<MatchExpr>{{R"("+"*)", 0}}));
}

TEST(ClipSearch, DuplicateVariantsKeepFirstPlaceAndLowestTier) {
  auto expander = std::make_shared<FixedExpander>(
      std::vector<QueryVariant>{{"abc", 1}, {"xyz", 1}, {"ABC", 0}, {"  ", 0}, {"xyz", 2}});
  const ClipSearch search(expander, 7, 8);
  EXPECT_EQ(search.matchPlan("ignored"), (std::vector<MatchExpr>{{R"("abc"*)", 0}, {R"("xyz"*)", 1}}));
  const ClipSearch two(expander, 2, 8);
  EXPECT_EQ(two.matchPlan("ignored"), (std::vector<MatchExpr>{{R"("abc"*)", 1}, {R"("xyz"*)", 1}}));
}

TEST(QueryExpanders, IdentityAndLayoutRetyping) {
  EXPECT_EQ(IdentityQueryExpander().expand("GhBd"), (std::vector<QueryVariant>{{"GhBd", 0}}));

  const LayoutCoreQueryExpander expander({kUS, kUA, kRU});
  EXPECT_EQ(expander.expand("Ghbdsn"), (std::vector<QueryVariant>{{"ghbdsn", 0},
                                                                  {"\u043F\u0440\u0438\u0432\u0456\u0442", 1},
                                                                  {"\u043F\u0440\u0438\u0432\u044B\u0442", 1}}));
  // From Cyrillic back to the US keys; the Ukrainian and Russian readings of the same keys
  // differ only where the layouts do.
  const auto fromUA = expander.expand("\u043F\u0440\u0438\u0432\u0456\u0442");
  ASSERT_EQ(fromUA.size(), 3u);
  EXPECT_EQ(fromUA[1], (QueryVariant{"ghbdsn", 1}));
  EXPECT_EQ(fromUA[2], (QueryVariant{"\u043F\u0440\u0438\u0432\u044B\u0442", 1}));

  EXPECT_EQ(LayoutCoreQueryExpander({kUS}).expand("GH"), (std::vector<QueryVariant>{{"gh", 0}}));
  EXPECT_EQ(LayoutCoreQueryExpander({kUS, kUS}).expand("GH"), (std::vector<QueryVariant>{{"gh", 0}}));

  const ClipSearch search(std::make_shared<LayoutCoreQueryExpander>(std::vector<LayoutTable>{kUS, kUA, kRU}), 7, 8);
  const auto plan = search.matchPlan("ghbdsn bg");
  ASSERT_EQ(plan.size(), 3u);
  EXPECT_EQ(plan[0], (MatchExpr{R"("ghbdsn" AND "bg"*)", 0}));
  EXPECT_EQ(plan[1].tier, 1);
}

TEST(FTS5Query, QuoteAndAllTerms) {
  EXPECT_EQ(FTS5Query::quote("a\"b"), "\"a\"\"b\"");
  EXPECT_EQ(FTS5Query::allTerms("  one two "), R"("one" AND "two")");
  EXPECT_EQ(FTS5Query::allTerms("   "), std::nullopt);
}
