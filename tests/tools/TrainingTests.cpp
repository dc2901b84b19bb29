/*
 * Checks the training step and the recipe reader directly, without starting the trainer program.
 * The training tests pass small weighted corpora to trainModel and compare the result with
 * NGramModel::train on text that spells out the same counts, so plain-text training is the
 * reference. The recipe tests cover variable expansion, package version lookup and JSON parsing,
 * using tables of rows, fixtures and the shipped recipe. The tests share no state and can run in
 * any order.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "LayoutCore/NGramModelSet.h"
#include "ModelTraining/Recipe.h"
#include "ModelTraining/Training.h"
#include "support/FileText.h"

using morvelt::layout::LanguageTag;
using morvelt::layout::NGramModel;
using namespace morvelt::modeltools;

TEST(Training, WeightedWordsCountLikeRepeatedText) {
  PreparedCorpus corpus{LanguageTag::uk, {{"пʼять", 2}, {"сон", 3}}, {}};
  auto model = trainModel(corpus);
  ASSERT_TRUE(model.ok()) << model.error().describe();
  // The text writes the word once with U+02BC and once with U+0027. Both must count as the same
  // word to match the weight of 2.
  EXPECT_EQ(*model, NGramModel::train("пʼять п'ять сон сон сон", LanguageTag::uk));
}

TEST(Training, RoundsCountsAndDropsWhatRoundsToNothing) {
  // "ab" twice at 0.3 sums to 0.6 and stays as 1; "cd" at 0.4 rounds to nothing, and with
  // it the letters c and d leave the alphabet; "ab" at 2.6 rounds to 3.
  PreparedCorpus corpus{LanguageTag::en, {{"ab", 0.3}, {"ab", 0.3}, {"cd", 0.4}, {"ef", 2.6}}, {}};
  // Equal words are summed before rounding. Rounded one by one, each 0.3 would become 0 and "ab"
  // would vanish.
  auto model = trainModel(corpus);
  ASSERT_TRUE(model.ok()) << model.error().describe();
  // The reference text has "ab" once for 0.6 and "ef" three times for 2.6.
  EXPECT_EQ(*model, NGramModel::train("ab ef ef ef", LanguageTag::en));
  // The letters left are a, b, e and f.
  EXPECT_EQ(model->alphabetSize(), 4);

  // The model is what the file gives back.
  morvelt::layout::NGramModelSet set{{{LanguageTag::en, *model}}};
  auto bytes = set.encoded();
  ASSERT_TRUE(bytes.ok());
  auto decoded = morvelt::layout::NGramModelSet::decode(std::span<const std::uint8_t>(*bytes));
  ASSERT_TRUE(decoded.ok());
  // Equality of the whole set means that nothing in the model is lost or altered on its way
  // through the file format.
  EXPECT_EQ(*decoded, set);
}

TEST(Training, NothingLeftIsUntrained) {
  // The only weight, 0.2, rounds to 0, so no word remains. The result is an error and not an empty
  // model.
  auto model = trainModel(PreparedCorpus{LanguageTag::ru, {{"да", 0.2}}, {}});
  ASSERT_FALSE(model.ok());
  EXPECT_EQ(model.error().describe(), "untrained");
}

TEST(Recipe, ExpandsVariables) {
  const std::map<std::string, std::string, std::less<>> values{{"CORPORA", "/srv/c"}, {"WORK", "build/w"}};
  struct Row {
    const char* text;
    const char* expanded;
    const char* error;
  };
  // Values are inserted as plain text, which is why "build/w//srv/c" keeps its double slash. HOME
  // is refused because names are looked up only in the given map, not in the process environment.
  const Row rows[] = {
      {"${CORPORA}/frequency-words/uk_50k.txt", "/srv/c/frequency-words/uk_50k.txt", ""},
      {"${WORK}/${CORPORA}", "build/w//srv/c", ""},
      {"plain/path", "plain/path", ""},
      {"${HOME}/x", "", "unknown variable ${HOME}"},
      {"${CORPORA", "", "unterminated variable in \"${CORPORA\""},
  };
  for (const auto& row : rows) {
    auto result = expandVariables(row.text, values);
    // An empty `error` marks a row that must succeed, and testing its first character tells the
    // two kinds apart.
    if (*row.error) {
      ASSERT_FALSE(result.ok()) << row.text;
      EXPECT_EQ(result.error().message, row.error) << row.text;
    } else {
      ASSERT_TRUE(result.ok()) << row.text;
      EXPECT_EQ(*result, row.expanded) << row.text;
    }
  }
}

TEST(Recipe, ReadsInstalledDebianPackageVersions) {
  const auto status = std::filesystem::path(MORVELT_TEST_FIXTURES) / "tools" / "dpkg-status";
  EXPECT_EQ(debianPackageVersion("wukrainian", status), "1.8.0+dfsg-1");
  // The version comes back whole, including the epoch before the colon.
  EXPECT_EQ(debianPackageVersion("hunspell-ru", status), "1:7.5.0-1");
  // hunspell-ru is found but hunspell is not, so the beginning of a package name is no match.
  EXPECT_EQ(debianPackageVersion("hunspell", status), std::nullopt);
  // A status file that does not exist gives the same empty result as an unknown package, not an
  // error.
  EXPECT_EQ(debianPackageVersion("alpha", "/nonexistent/status"), std::nullopt);
}

TEST(Recipe, ParsesTheShippedRecipe) {
  auto recipe = Recipe::fromJson(nlohmann::json::parse(
      morvelt::testing::fileText(std::filesystem::path(MORVELT_SOURCE_DIR) / "tools" / "models-recipe.json")));
  ASSERT_TRUE(recipe.ok()) << recipe.error().describe();
  ASSERT_EQ(recipe->languages.size(), 3u);
  for (const auto& language : recipe->languages) {
    // `source` returns a null pointer for an ID the recipe does not define.
    EXPECT_NE(recipe->source(language.list.source), nullptr);
    // Ukrainian and Russian lists mix languages: both are cleaned with a lexicon.
    if (language.language != LanguageTag::en) {
      EXPECT_TRUE(language.cleanWords || language.cleanHunspell) << morvelt::layout::rawValue(language.language);
    }
  }
  for (const auto& source : recipe->sources) {
    EXPECT_FALSE(source.licence.empty()) << source.id;
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(MORVELT_SOURCE_DIR) / "resources" /
                                                 "Acknowledgements" / source.acknowledgement))
        << source.id;
  }
}

TEST(Recipe, RejectsMalformedRecipes) {
  // A valid "sources" member that rows splice in after their own opening brace, so that such a row
  // fails only for what follows it.
  const std::string source =
      R"("sources": {"s": {"title": "t", "origin": "o", "licence": "l", "acknowledgement": "s.txt"}})";
  struct Row {
    std::string json;
    const char* error;
  };
  // Messages name the place from the outside in, as in "en: list:". The last row has two faults,
  // an incomplete source and no languages; the source is reported, so sources are checked first.
  const Row rows[] = {
      {"[]", "the recipe is not an object"},
      {R"({"languages": {}})", "\"sources\" is missing"},
      {"{" + source + R"(, "languages": {}})", "no language to train"},
      {"{" + source + R"(, "languages": {"de": {}}})", "unknown language \"de\""},
      {"{" + source + R"(, "languages": {"en": {}}})", "en: \"list\" is missing"},
      {"{" + source + R"(, "languages": {"en": {"list": {"source": "x", "path": "p"}}}})",
       "en: list: unknown source \"x\""},
      {"{" + source + R"(, "languages": {"en": {"list": {"source": "s"}}}})", "en: list: \"path\" is missing"},
      {"{" + source + R"(, "languages": {"en": {"list": {"source": "s", "path": "p"},
          "forms": {"source": "s", "path": "f"}, "formsShare": 1.5}}})",
       "en: \"formsShare\" is not between 0 and 1"},
      {R"({"sources": {"s": {"title": "t", "origin": "o"}}, "languages": {}})", "source s: \"licence\" is missing"},
  };
  for (const auto& row : rows) {
    // Parsing happens before `fromJson` is called, so each row must be well-formed JSON and wrong
    // only in its content.
    auto recipe = Recipe::fromJson(nlohmann::json::parse(row.json));
    ASSERT_FALSE(recipe.ok()) << row.json;
    EXPECT_EQ(recipe.error().message, row.error) << row.json;
  }
}
