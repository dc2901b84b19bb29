// The language models that ship in resources/Models: the file is the one its manifest
// describes, and with the real XKB layouts the detector restores words typed in the wrong
// layout and leaves correctly typed words alone.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "LayoutCore/AggressivenessLevel.h"
#include "LayoutCore/InputSourceID.h"
#include "LayoutCore/LayoutDetector.h"
#include "LayoutCore/NGramModelSet.h"
#include "LayoutXkb/XkbLayoutDecoder.h"
#include "ModelTraining/Evaluation.h"
#include "ModelTraining/SentenceEvaluation.h"
#include "support/FileText.h"

namespace fs = std::filesystem;
using namespace morvelt;
using layout::LanguageTag;

namespace {

// The folder is taken from MORVELT_SOURCE_DIR, not from the working directory, so the suite can be
// started from anywhere.
const fs::path modelsFolder = fs::path(MORVELT_SOURCE_DIR) / "resources" / "Models";

// The model set and the layout tables are loaded once and shared by all tests of the suite through
// the static pointers. A test that changed either would change what the tests after it see, so
// treat both as read-only.
class ShippedModel : public ::testing::Test {
 protected:
  // ASSERT_ returns from this function at the first failure, and only a function returning void
  // may use it. The message carries the loader's or decoder's own description.
  static void SetUpTestSuite() {
    auto set = layout::NGramModelSet::load(modelsFolder / "morvelt-models.mvtm");
    ASSERT_TRUE(set.ok()) << set.error().describe();
    models_ = new layout::NGramModelSet(std::move(*set));
    // std::less<> lets `table` look up a string_view without building a std::string first.
    tables_ = new std::map<std::string, layout::LayoutTable, std::less<>>();
    for (auto id :
         {layout::InputSourceID::us, layout::InputSourceID::ukrainianModern, layout::InputSourceID::russianPC}) {
      auto table = xkb::decodeInputSource(id);
      ASSERT_TRUE(table.ok()) << table.error().describe();
      tables_->emplace(std::string(id), std::move(*table));
    }
  }
  // Deleting a null pointer does nothing, so this also works when the set-up stopped before
  // filling one of them.
  static void TearDownTestSuite() {
    delete models_;
    delete tables_;
  }

  // The ID must be one of the three decoded in SetUpTestSuite, because the result of find is
  // dereferenced directly. The reference points into the shared map and lasts until
  // TearDownTestSuite.
  static const layout::LayoutTable& table(std::string_view id) { return tables_->find(id)->second; }

  // The keys of `word` typed in its own layout, read by the balanced level's detector with
  // `active` as the active layout and all three layouts as candidates.
  static layout::Detection detect(std::string_view word, std::string_view home, std::string_view active) {
    const layout::LayoutDetector detector(models_->models, layout::AggressivenessLevel::balanced());
    const auto keys = modeltools::typedKeys(word, table(home));
    // This function returns a value, so ASSERT_ cannot be used here. A word that its home layout
    // cannot type is recorded as a failure, and the early return keeps the empty optional from
    // being dereferenced below.
    EXPECT_TRUE(keys.has_value()) << word;
    if (!keys) return layout::Detection::leave();
    // The candidates are copies of the tables and include the active layout itself, so the
    // detector is handed the same list whatever `active` is.
    const std::vector<layout::LayoutTable> candidates{table(layout::InputSourceID::us),
                                                      table(layout::InputSourceID::ukrainianModern),
                                                      table(layout::InputSourceID::russianPC)};
    return detector.detect(*keys, table(active), candidates);
  }

  // Plain pointers tie the lifetime of the data to the suite's set-up and tear-down instead of to
  // static initialisation and destruction.
  static inline layout::NGramModelSet* models_ = nullptr;
  static inline std::map<std::string, layout::LayoutTable, std::less<>>* tables_ = nullptr;
};

constexpr std::string_view us = layout::InputSourceID::us;
constexpr std::string_view ua = layout::InputSourceID::ukrainianModern;
constexpr std::string_view ru = layout::InputSourceID::russianPC;

}  // namespace

// The size and digest tie the manifest to the exact bytes of the model file, so replacing one
// without the other fails here.
TEST_F(ShippedModel, IsTheFileItsManifestDescribes) {
  const std::string bytes = morvelt::testing::fileText(modelsFolder / "morvelt-models.mvtm");
  const auto manifest =
      nlohmann::json::parse(morvelt::testing::fileText(modelsFolder / "morvelt-models.manifest.json"));
  EXPECT_EQ(manifest.at("bytes").get<std::size_t>(), bytes.size());
  EXPECT_EQ(manifest.at("sha256").get<std::string>(), layout::SHA256::hexDigest(bytes));

  // The loop below walks the models that are present, so a missing language would go unnoticed
  // without this count.
  ASSERT_EQ(models_->models.size(), 3u);
  // The lookup goes from each model to its manifest entry. A key the manifest lacks makes `at`
  // throw, which fails the test.
  for (const auto& [tag, model] : models_->models) {
    const auto& described = manifest.at("languages").at(std::string(layout::rawValue(tag))).at("model");
    EXPECT_EQ(described.at("trigrams").get<std::int64_t>(), model.shape().trigramCount) << layout::rawValue(tag);
    EXPECT_EQ(described.at("alphabetSize").get<std::int64_t>(), model.shape().alphabetSize) << layout::rawValue(tag);
  }
  // These acknowledgement paths are relative to resources, whereas those in the recipe are
  // relative to resources/Acknowledgements.
  for (const auto& source : manifest.at("sources")) {
    EXPECT_FALSE(source.at("licence").get<std::string>().empty());
    EXPECT_TRUE(fs::is_regular_file(fs::path(MORVELT_SOURCE_DIR) / "resources" /
                                    source.at("acknowledgement").get<std::string>()))
        << source.at("id");
  }
}

// The two checks complement each other: the size shows a letter too many or too few, and the
// search through the trigrams shows a foreign letter that has taken the place of a proper one.
TEST_F(ShippedModel, EachLanguageKeepsToItsOwnAlphabet) {
  // English: a to z and the apostrophe; Ukrainian: 33 letters and the apostrophe; Russian: 33 letters.
  struct Row {
    LanguageTag language;
    std::int64_t alphabet;
    // Several entries are lookalikes: the а and о in the English row are Cyrillic, and the a in
    // the other two rows is Latin. Retyping them in the wrong script would make the check fail on
    // good models.
    std::vector<std::string> absent;
  };
  const Row rows[] = {
      {LanguageTag::en, 27, {"а", "о", "é"}},
      {LanguageTag::uk, 34, {"ы", "э", "ъ", "ё", "a"}},
      {LanguageTag::ru, 33, {"і", "ї", "є", "ґ", "ʼ", "a"}},
  };
  for (const auto& row : rows) {
    const auto& model = models_->models.at(row.language);
    EXPECT_EQ(model.shape().alphabetSize, row.alphabet) << layout::rawValue(row.language);
    for (const auto& [key, count] : model.trigrams()) {
      // A byte search is enough, because in UTF-8 the encoding of one character never matches in
      // the middle of another.
      for (const auto& letter : row.absent) {
        ASSERT_EQ(key.find(letter), std::string::npos) << layout::rawValue(row.language) << " " << key;
      }
    }
  }
}

TEST_F(ShippedModel, RestoresWordsTypedInTheWrongLayout) {
  // `home` is the layout the word was meant for, `active` the one that was on, and `target` the
  // one the correction must switch to. In every row one of home and active is US.
  struct Row {
    const char* word;
    std::string_view home;
    std::string_view active;
    std::string_view target;
  };
  const Row rows[] = {
      // US keys "ghbdsn", "ghbdtn" and ";jdnbq".
      {"привіт", ua, us, ua},
      {"привет", ru, us, ru},
      {"жовтий", ua, us, ua},
      // Ukrainian and Russian part on і, ї, є against ы, ъ, э, ё.
      {"сьогодні", ua, us, ua},
      {"єдиний", ua, us, ua},
      {"українська", ua, us, ua},
      {"пʼять", ua, us, ua},
      {"дякую", ua, us, ua},
      {"объект", ru, us, ru},
      {"этот", ru, us, ru},
      {"всё", ru, us, ru},
      {"язык", ru, us, ru},
      {"спасибо", ru, us, ru},
      // English typed in either Cyrillic layout.
      {"hello", us, ua, us},
      {"world", us, ru, us},
      {"people", us, ua, us},
      {"language", us, ru, us},
      {"the", us, ua, us},
      {"because", us, ru, us},
  };
  for (const auto& row : rows) {
    const auto detection = detect(row.word, row.home, row.active);
    // The lines below dereference `correct`, which is there only when the detector proposes a
    // correction, so the test has to stop here otherwise.
    ASSERT_FALSE(detection.isLeave()) << row.word << " typed in " << row.active;
    // Both sides go through the detector's own normalisation, so a difference it disregards is not
    // counted as a wrong restoration.
    EXPECT_EQ(layout::LayoutDetector::normalised(detection.correct->text), layout::LayoutDetector::normalised(row.word))
        << row.word << " typed in " << row.active;
    // The text alone does not settle the layout. Words such as дякую and спасибо contain none of
    // the letters that part Ukrainian from Russian, so either layout would yield the same text.
    EXPECT_EQ(detection.correct->target.sourceID(), row.target) << row.word;
    // A correction has to reach the margin of the same level that `detect` builds its detector
    // with.
    EXPECT_GE(detection.correct->delta, layout::AggressivenessLevel::balanced().policy.margin) << row.word;
  }
}

TEST_F(ShippedModel, LeavesCorrectlyTypedWordsAlone) {
  struct Row {
    const char* word;
    std::string_view layout;
  };
  const Row rows[] = {
      {"the", us},      {"and", us},    {"you", us},    {"that", us},     {"have", us},  {"with", us},   {"this", us},
      {"from", us},     {"would", us},  {"about", us},  {"there", us},    {"where", us}, {"people", us}, {"hello", us},
      {"keyboard", us}, {"привіт", ua}, {"жовтий", ua}, {"сьогодні", ua}, {"пʼять", ua}, {"місто", ua},  {"привет", ru},
      {"спасибо", ru},  {"быстро", ru}, {"объект", ru}, {"сегодня", ru},
  };
  for (const auto& row : rows) {
    // Passing the same layout as home and active makes the keys read back as the word itself, so
    // any correction would be a false one.
    const auto detection = detect(row.word, row.layout, row.layout);
    // The streamed part is evaluated only when the expectation fails, that is, when there is a
    // correction to read.
    EXPECT_TRUE(detection.isLeave()) << row.word << " -> " << detection.correct->text;
  }
}

// A piece that mixes the language with other letters or digits is dropped whole, as ABC-нотацію
// and abc2ly are, while punctuation around a word is only stripped. Order, case and the apostrophe
// stay as the text has them.
TEST(RunningWords, KeepPlainWordsOfTheLanguageWithoutSurroundingPunctuation) {
  const char* text =
      "Привіт, світе! (дивіться http://x.y/a.txt) ABC-нотацію п'ять 2024 будь-який «слово» What? "
      "это\tкраще... abc2ly — don't";
  struct Row {
    LanguageTag language;
    std::vector<std::string> words;
  };
  // слово, краще and будь-який use only letters found in both alphabets, so they count for
  // Ukrainian and Russian alike. The letter і or an apostrophe keeps the others to Ukrainian, and
  // э keeps это to Russian.
  const Row rows[] = {
      {LanguageTag::uk, {"Привіт", "світе", "дивіться", "п'ять", "будь-який", "слово", "краще"}},
      {LanguageTag::ru, {"будь-який", "слово", "это", "краще"}},
      {LanguageTag::en, {"What", "don't"}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(modeltools::runningWords(text, row.language), row.words) << layout::rawValue(row.language);
  }
}

TEST_F(ShippedModel, TypesApostrophesWithTheLayoutsOwnKey) {
  // Ukrainian types U+0027 on the key left of 1 (virtual key code 0x32); whichever apostrophe
  // the text uses, that is the key a Ukrainian typist presses. English uses its quote key.
  for (const char* word : {"п'ять", "пʼять", "п\u2019ять"}) {
    const auto keys = modeltools::typedKeys(word, table(ua));
    ASSERT_TRUE(keys.has_value()) << word;
    // There is one stroke per character, п, apostrophe, я, т, ь, which puts the apostrophe at
    // index 1.
    ASSERT_EQ(keys->size(), 5u) << word;
    EXPECT_EQ((*keys)[1], (layout::KeyStroke{0x32, 0})) << word;
  }
  const auto english = modeltools::typedKeys("don\u2019t", table(us));
  ASSERT_TRUE(english.has_value());
  // The apostrophe follows d, o and n, hence index 3.
  EXPECT_EQ((*english)[3], (layout::KeyStroke{0x27, 0}));
  // A word with letters the layout cannot produce yields no keys at all rather than a partial
  // list; `detect` relies on this.
  EXPECT_FALSE(modeltools::typedKeys("слово", table(us)).has_value());
}

TEST_F(ShippedModel, TrialsCountRestorationsAndFalseCorrections) {
  const layout::LayoutDetector detector(models_->models, 1.0, layout::GuardList{});
  const std::vector<layout::LayoutTable> pool{table(us), table(ua), table(ru)};
  // у is too short to correct; мама reads the same in the Russian layout.
  const std::vector<std::string> words{"привіт", "привіт", "у", "українська", "мама"};
  // The tally keeps separate counts for each of these margins, and the margin is the key for `at`.
  // At 100.0 even a clear restoration falls short.
  const std::vector<double> margins{1.0, 1.5, 100.0};

  const auto inUS = modeltools::runTrial(detector, {LanguageTag::uk, std::string(ua), std::string(us)}, words, pool,
                                         margins, 5, 1.5);
  // Repeats count: привіт appears twice, which makes five words. One of them, у, is guarded even
  // with an empty GuardList, and the other four are restored at 1.5.
  EXPECT_EQ(inUS.tally.words, 5u);
  EXPECT_EQ(inUS.tally.unchanged, 0u);
  EXPECT_EQ(inUS.tally.guarded, 1u);
  EXPECT_EQ(inUS.tally.restored.at(1.5), 4u);
  EXPECT_EQ(inUS.tally.restored.at(100.0), 0u);
  EXPECT_EQ(inUS.tally.miscorrected.at(1.5), 0u);
  EXPECT_TRUE(inUS.examples.empty());  // у is explained by the guards

  const auto inRussian = modeltools::runTrial(detector, {LanguageTag::uk, std::string(ua), std::string(ru)}, words,
                                              pool, margins, 5, 1.5);
  // Their keys give the same letters in both layouts, so there is nothing to restore. The two
  // привіт and українська do change, because of і and ї.
  EXPECT_EQ(inRussian.tally.unchanged, 2u);  // у and мама

  const auto typedRight = modeltools::runTrial(detector, {LanguageTag::uk, std::string(ua), std::string(ua)}, words,
                                               pool, margins, 5, 1.5);
  EXPECT_TRUE(typedRight.trial.typedRight());
  EXPECT_EQ(typedRight.tally.words, 5u);
  // 1.0 is the lowest margin in the list, so it is the one most likely to let a false correction
  // through.
  EXPECT_EQ(typedRight.tally.miscorrected.at(1.0), 0u);
}

// Blank lines and lines without a letter, such as "-- 12 --", are dropped. The rest lose the
// spaces around them but keep their inner punctuation, and a last line without a line end still
// counts.
TEST(SentenceMeasure, RunningLinesAreTheLinesWithLetters) {
  EXPECT_EQ(modeltools::runningLines("  НАЗВА\n\n       bash — оболонка  \n  -- 12 --\r\nкінець"),
            (std::vector<std::string>{"НАЗВА", "bash — оболонка", "кінець"}));
}

TEST_F(ShippedModel, SentenceTrialsCorrectWholeLinesAndJudgeEveryWord) {
  const std::vector<layout::LayoutTable> pool{table(us), table(ua), table(ru)};
  const auto corrector = modeltools::sentenceCorrector(*models_, pool);
  // Every character on its Ukrainian key read in the US layout, the comma and the capital Б
  // included; a Latin word has no Ukrainian key and was typed in its own layout, with its
  // punctuation.
  EXPECT_EQ(modeltools::typedLine("Бабця пише: «привіт», а bash мовчить.", table(ua), table(us)),
            "<f,wz gbit^ «ghbdsn»? f bash vjdxbnm/");
  // The full stop after див turns into a slash, but the comma after the address and the full stop
  // after bash stay, since they go with Latin words.
  EXPECT_EQ(modeltools::typedLine("див. https://kernel.org/, bash.", table(ua), table(us)),
            "lbd/ https://kernel.org/, bash.");

  const std::vector<std::string> lines{
      "Бабця пише листа онукам.",
      "Київ — столиця України, а Львів — місто на заході.",
      "Население составляет 798 человек (2008 г.), плотность",
  };
  // Only the first two lines are Ukrainian; the third is kept for the Russian trial below.
  const auto inUS = modeltools::runSentenceTrial(corrector, {LanguageTag::uk, std::string(ua), std::string(us)},
                                                 std::span(lines).first(2), pool, 10);
  EXPECT_EQ(inUS.tally.lines, 2u);
  // The first line gives four words and the second seven; the dashes are not words.
  EXPECT_EQ(inUS.tally.words, 11u);  // "а" has one letter and is not judged
  EXPECT_EQ(inUS.tally.differing, 11u);
  EXPECT_EQ(inUS.tally.restored, 11u);
  EXPECT_EQ(inUS.tally.linesRestored, 2u);
  EXPECT_TRUE(inUS.examples.empty());

  // Typed right, nothing changes: no edit at all, punctuation included.
  const auto typedRight = modeltools::runSentenceTrial(corrector, {LanguageTag::ru, std::string(ru), std::string(ru)},
                                                       std::span(lines).last(1), pool, 10);
  // Население, составляет, человек and плотность are judged; the numbers are not words.
  EXPECT_EQ(typedRight.tally.words, 4u);  // "г" has one letter
  EXPECT_EQ(typedRight.tally.edits, 0u);
  EXPECT_EQ(typedRight.tally.linesChanged, 0u);
  EXPECT_EQ(typedRight.tally.spoiled, 0u);
}
