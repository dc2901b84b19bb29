/*
 * Checks the path from raw word counts to a weighted training list: reading the file, bringing
 * words to one spelling, sorting out those of other languages, and joining the list with a lexicon
 * and extra word forms. Most tests run a table of rows and print the row's input on failure, so a
 * new case is one more row. The reader tests write their input to a TempFile, and the Hunspell
 * test reads the dictionary installed on the machine.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ModelTraining/Corpus.h"
#include "ModelTraining/Lexicon.h"
#include "ModelTraining/Preparation.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
using morvelt::layout::LanguageTag;
using namespace morvelt::modeltools;

namespace {

// A file of the given content in a folder of its own, gone with the object.
class TempFile {
 public:
  explicit TempFile(std::string_view content) : path_(folder_.path() / "corpus.txt") {
    // Binary mode keeps line ends and broken bytes as given. The unnamed stream closes at the end
    // of the statement, so the content is written before a test reads it.
    std::ofstream(path_, std::ios::binary) << content;
  }
  const fs::path& path() const { return path_; }

 private:
  // Must stay above `path_`: members are built in the order they are declared, and `path_` is made
  // from the folder's path.
  morvelt::testing::TempFolder folder_{"morvelt-corpus-"};
  fs::path path_;
};

}  // namespace

namespace morvelt::modeltools {
void PrintTo(const WeightedWord& w, std::ostream* os);
// GoogleTest finds this through the argument's namespace, so it has to live beside WeightedWord. A
// failed comparison then shows entries such as you=28787591.
void PrintTo(const WeightedWord& w, std::ostream* os) { *os << w.word << "=" << w.weight; }
}  // namespace morvelt::modeltools

TEST(FrequencyList, ReadsWordCountPairs) {
  // One input with a byte order mark, a CRLF line end, a blank line and a leading apostrophe. None
  // of the first three may reach a word or count, while the apostrophe stays as written: the
  // reader does not normalise.
  TempFile file("\xEF\xBB\xBFyou 28787591\r\nthe 22761659\n\n'cause 112193\n");
  auto list = readFrequencyList(file.path());
  ASSERT_TRUE(list.ok()) << list.error().describe();
  const std::vector<WeightedWord> expected{{"you", 28787591}, {"the", 22761659}, {"'cause", 112193}};
  EXPECT_EQ(*list, expected);
}

TEST(FrequencyList, ReportsTheFaultyLine) {
  struct Row {
    const char* content;
    std::size_t line;
    const char* message;
  };
  // Lines count from 1, and correct lines before the fault do not hide it. In the last row 0xC3
  // opens a two-byte sequence, but a space follows.
  const Row rows[] = {
      {"a 1\nword\n", 2, "has no count after the word"},
      {"a 1\nb 2\nc x3\n", 3, "count \"x3\" is not a whole number"},
      {"a -4\n", 1, "count \"-4\" is not a whole number"},
      {"a 1\n\xC3 2\n", 2, "is not UTF-8"},
  };
  for (const auto& row : rows) {
    TempFile file(row.content);
    auto list = readFrequencyList(file.path());
    ASSERT_FALSE(list.ok()) << row.content;
    EXPECT_EQ(list.error().line, row.line) << row.content;
    EXPECT_EQ(list.error().message, row.message) << row.content;
  }
  auto missing = readFrequencyList("/nonexistent/list.txt");
  ASSERT_FALSE(missing.ok());
  // A file that cannot be opened has no faulty line, so the description holds only the path and
  // the reason.
  EXPECT_EQ(missing.error().describe(), "/nonexistent/list.txt: cannot be opened");
}

TEST(Words, NormaliseCaseCompositionAndApostrophes) {
  struct Row {
    const char* raw;
    const char* normal;
  };
  // Three apostrophes (', U+2019 and `) all become U+02BC, and И with a combining breve becomes
  // the single letter й, so that spellings of one word can be counted together.
  const Row rows[] = {
      {"П'ЯТЬ", "пʼять"},     {"п\u2019ять", "пʼять"}, {"п`ять", "пʼять"},
      {"И\u0306ОГО", "його"}, {"Don't", "donʼt"},      {"ЇЖАК", "їжак"},
  };
  for (const auto& row : rows) EXPECT_EQ(normalizedWord(row.raw), row.normal) << row.raw;
}

TEST(Words, BelongToTheirOwnLanguageOnly) {
  struct Row {
    LanguageTag language;
    const char* word;
    bool belongs;
  };
  // The words are already in normalised form. An apostrophe or hyphen counts only inside a word,
  // so ʼять, ʼs and пам- fail, and Russian takes no apostrophe at all. One letter of another
  // script is enough to refuse a word, as in okей.
  const Row rows[] = {
      {LanguageTag::uk, "привіт", true},  {LanguageTag::uk, "пʼять", true},      {LanguageTag::uk, "будь-який", true},
      {LanguageTag::uk, "ґанок", true},   {LanguageTag::uk, "что", true},  // no letter tells it apart; the lexicon does
      {LanguageTag::uk, "ты", false},     {LanguageTag::uk, "это", false},       {LanguageTag::uk, "объект", false},
      {LanguageTag::uk, "всё", false},    {LanguageTag::uk, "okей", false},      {LanguageTag::uk, "hello", false},
      {LanguageTag::uk, "ʼять", false},   {LanguageTag::uk, "пам-", false},      {LanguageTag::uk, "п2ять", false},
      {LanguageTag::uk, "", false},       {LanguageTag::ru, "привет", true},     {LanguageTag::ru, "всё", true},
      {LanguageTag::ru, "что-то", true},  {LanguageTag::ru, "объект", true},     {LanguageTag::ru, "привіт", false},
      {LanguageTag::ru, "їжак", false},   {LanguageTag::ru, "єнот", false},      {LanguageTag::ru, "ґанок", false},
      {LanguageTag::ru, "пʼять", false},  {LanguageTag::ru, "ok", false},        {LanguageTag::en, "hello", true},
      {LanguageTag::en, "donʼt", true},   {LanguageTag::en, "well-known", true}, {LanguageTag::en, "ʼs", false},
      {LanguageTag::en, "привет", false}, {LanguageTag::en, "hellо", false},  // Cyrillic о
      {LanguageTag::en, "café", false},   {LanguageTag::en, "--", false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(belongsTo(row.language, row.word), row.belongs)
        << morvelt::layout::rawValue(row.language) << " " << row.word;
  }
}

TEST(Preparation, CleansMergesAndAddsWordForms) {
  // Привіт and привіт become one word of weight 100. ты and hello fail on their letters, что and п
  // only because the lexicon lacks them.
  const std::vector<WeightedWord> list{{"Привіт", 60}, {"привіт", 40}, {"что", 30}, {"ты", 20},
                                       {"hello", 10},  {"п", 5},       {"сон", 50}};
  const std::vector<std::string> lexiconForms{"привіт", "сон", "п'ять", "ы"};
  const WordSetLexicon lexicon(lexiconForms);
  const std::vector<std::string> forms{"п'ять", "сон", "ПРИВІТ", "объект"};
  const auto prepared = prepare(LanguageTag::uk, list, {.lexicon = &lexicon, .forms = &forms, .formsShare = 0.1});

  // Kept: привіт (60 + 40) and сон (50), mass 150; forms (пʼять, сон, привіт; объект is
  // not Ukrainian) share 15, so 5 each.
  const std::vector<WeightedWord> expected{{"пʼять", 5}, {"привіт", 105}, {"сон", 55}};
  // The order is by word, not by weight: пʼять comes first with 5, since ʼ sorts before р.
  EXPECT_EQ(prepared.words, expected);
  // The three groups add up to the list: 2 + 2 + 3 entries make 7, and 30 + 35 + 150 make 215.
  // `keptEntries` counts both spellings of привіт, while `words` counts it once and adds пʼять,
  // which came from the forms alone.
  const auto& s = prepared.stats;
  EXPECT_EQ(s.listEntries, 7u);
  EXPECT_DOUBLE_EQ(s.listMass, 215);
  EXPECT_EQ(s.foreignEntries, 2u);  // ты, hello
  EXPECT_DOUBLE_EQ(s.foreignMass, 30);
  EXPECT_EQ(s.unknownEntries, 2u);  // что, п
  EXPECT_DOUBLE_EQ(s.unknownMass, 35);
  EXPECT_EQ(s.keptEntries, 3u);
  EXPECT_DOUBLE_EQ(s.keptMass, 150);
  EXPECT_EQ(s.formEntries, 3u);
  EXPECT_DOUBLE_EQ(s.formMass, 15);
  EXPECT_EQ(s.words, 3u);
}

TEST(Preparation, WithoutLexiconKeepsEveryWordOfTheLanguage) {
  // Without options there is neither lexicon nor forms, so letters alone decide: привет goes
  // despite the largest weight, and The and the add up to 5.
  const auto prepared = prepare(LanguageTag::en, {{"The", 3}, {"the", 2}, {"привет", 9}, {"it's", 1}});
  const std::vector<WeightedWord> expected{{"itʼs", 1}, {"the", 5}};
  EXPECT_EQ(prepared.words, expected);
}

TEST(HunspellLexicon, KnowsInflectedFormsAndLowerCasedNames) {
  // The path has no extension; `open` adds it, as the error for the missing dictionary below
  // shows. Without ru_RU installed the test fails here.
  auto lexicon = HunspellLexicon::open("/usr/share/hunspell/ru_RU");
  ASSERT_TRUE(lexicon.ok()) << lexicon.error().describe();
  struct Row {
    const char* word;
    bool known;
  };
  // москва must be known in lower case, because normalised words have lost their capitals.
  const Row rows[] = {{"кажется", true}, {"здравствуйте", true}, {"москва", true},
                      {"еще", true},     {"мэм", false},         {"пам", false}};
  for (const auto& row : rows) EXPECT_EQ((*lexicon)->knows(row.word), row.known) << row.word;

  auto missing = HunspellLexicon::open("/nonexistent/xx_XX");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().describe(), "/nonexistent/xx_XX.aff: cannot be opened");
}
