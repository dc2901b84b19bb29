/*
 * Follows text through the model: it is split into lower-case words, each word is counted as
 * marked trigrams, and a score is the smoothed mean log probability of a text's trigrams. Expected
 * counts are written out or worked out again from the model's own maps, so counting and scoring
 * check each other. The trainer has to build the same model as plain training on repeated text.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "LayoutCore/NGramModel.h"

using namespace morvelt::layout;

namespace {
// Words are counted with two start marks before and one end mark after, so "aa" gives three
// trigrams: both marks with "a", one mark with "aa", and "aa" with the end mark.
const std::string S = "\x02";
const std::string E = "\x03";
}  // namespace

TEST(NGramModel, WordsAreLowerCasedSplitAndApostrophesUnified) {
  using Words = std::vector<std::vector<std::string>>;
  EXPECT_EQ(NGramModel::words("Hi, П'ять!"), (Words{{"h", "i"}, {"п", "ʼ", "я", "т", "ь"}}));
  EXPECT_EQ(NGramModel::words("abc123def"), (Words{{"a", "b", "c"}, {"d", "e", "f"}}));
  EXPECT_EQ(NGramModel::words("e\u0301t\u00E9"), (Words{{"\u00E9", "t", "\u00E9"}}));  // composed
  EXPECT_TRUE(NGramModel::words(" 12, -- ").empty());
}

TEST(NGramModel, TrainingCountsMarkedWords) {
  const NGramModel m = NGramModel::train("aa", LanguageTag::en);
  const NGramModel::CountMap trigrams{{S + S + "a", 1}, {S + "aa", 1}, {"aa" + E, 1}};
  const NGramModel::CountMap contexts{{S + S, 1}, {S + "a", 1}, {"aa", 1}};
  EXPECT_EQ(m.trigrams(), trigrams);
  EXPECT_EQ(m.contexts(), contexts);
  EXPECT_EQ(m.alphabetSize(), 1);
  EXPECT_EQ(m.language(), LanguageTag::en);
  EXPECT_EQ(m.shape(), (NGramModel::Shape{3, 3, 1}));

  const NGramModel empty = NGramModel::train(" 42 ... ", std::nullopt);
  EXPECT_TRUE(empty.trigrams().empty());
  EXPECT_TRUE(empty.contexts().empty());
  // The alphabet size is 1 even without letters; with 0 the smoothed denominator would be zero for
  // an unseen context.
  EXPECT_EQ(empty.alphabetSize(), 1);
  EXPECT_EQ(empty.score("word"), 0.0);  // every term is ln(0.05 / 0.05)
}

TEST(NGramModel, ContextCountsAreTheSumsOfTheirTrigrams) {
  const NGramModel m = NGramModel::train("the then than tax; це ціле", LanguageTag::en);
  for (const auto& [context, count] : m.contexts()) {
    double sum = 0;
    for (const auto& [trigram, n] : m.trigrams()) {
      // Keys are UTF-8 and sizes count bytes, but a prefix made of whole characters still matches
      // only whole characters, so Cyrillic contexts work as well.
      if (trigram.starts_with(context) && trigram.size() > context.size()) sum += n;
    }
    EXPECT_EQ(sum, count) << context;
  }
  // The Cyrillic "е" counts apart from the Latin "e", which makes six Latin and four Cyrillic
  // letters.
  EXPECT_EQ(m.alphabetSize(), 10);  // t h e n a x ц л і
}

TEST(NGramModel, ScoreIsTheMeanLogProbabilityOverAllTrigrams) {
  const NGramModel m = NGramModel::train("ab ab abc", LanguageTag::en);
  const double k = NGramModel::smoothing;
  const double a = m.alphabetSize();  // a, b, c
  ASSERT_EQ(a, 3);
  // Cutting one byte leaves the context only because each trigram here ends in a one-byte
  // character. With k = 0.05 and 3 letters, the trigram "ab" plus end mark scores ln((2 + 0.05) /
  // (3 + 0.15)), as "ab" closes two of the three words.
  auto term = [&](const std::string& tri) {
    const auto t = m.trigrams().find(tri);
    const auto c = m.contexts().find(tri.substr(0, tri.size() - 1));
    return std::log(((t == m.trigrams().end() ? 0 : t->second) + k) /
                    ((c == m.contexts().end() ? 0 : c->second) + k * a));
  };
  // "ab" has three trigrams, "x" two: the mean runs over all five, not over the two words.
  const double expected =
      (term(S + S + "a") + term(S + "ab") + term("ab" + E) + term(S + S + "x") + term(S + "x" + E)) / 5;
  ASSERT_TRUE(m.score("ab x").has_value());
  EXPECT_DOUBLE_EQ(*m.score("ab x"), expected);
  EXPECT_EQ(m.score("AB"), m.score("ab"));
  // Text without letters has no trigrams to average, so there is no score at all, which differs
  // from a score of 0.
  EXPECT_EQ(m.score(""), std::nullopt);
  EXPECT_EQ(m.score("12 -- ?"), std::nullopt);
  EXPECT_LE(*m.score("zzz"), 0);
  // A trigram whose context was never seen scores the floor.
  EXPECT_DOUBLE_EQ(std::log(k / (k * a)), m.floor());
  EXPECT_DOUBLE_EQ(m.floor(), -std::log(3.0));
}

TEST(NGramModel, ApostropheSpellingsScoreAlike) {
  const NGramModel m = NGramModel::train("пʼять мʼята", LanguageTag::uk);
  const auto canonical = m.score("п\u02BCять");
  for (const char* spelling : {"п'ять", "п\u2019ять", "п`ять", "П\u00B4ЯТЬ"})
    EXPECT_EQ(m.score(spelling), canonical) << spelling;
  EXPECT_GT(*canonical, *m.score("пять"));
}

TEST(NGramModel, EqualityCoversEveryFieldIncludingLanguage) {
  const auto a = NGramModel::train("слово", LanguageTag::uk);
  EXPECT_EQ(a, NGramModel::train("слово", LanguageTag::uk));
  // The counts are the same for both; only the language tells the models apart.
  EXPECT_NE(a, NGramModel::train("слово", LanguageTag::ru));
  EXPECT_NE(a, NGramModel::train("слова", LanguageTag::uk));
}

TEST(NGramTrainer, WeightedWordsCountAsRepeatedText) {
  NGramTrainer trainer(LanguageTag::en);
  trainer.add("the", 3);
  trainer.add("Then");
  EXPECT_EQ(trainer.build(), NGramModel::train("the the the then", LanguageTag::en));
  trainer.add("zz");
  EXPECT_EQ(trainer.build().alphabetSize(), 5);  // t h e n z  // the trainer goes on counting after a build
}
