// Every text about a count says it in the count's grammatical number, in English (one, other)
// and in Ukrainian (1 and 21 "рядок", 2 "рядки", 0 and 5 "рядків"), from the catalogs the
// program reads; and a text that counts an English plural noun is always such a text.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "../UkrainianMessages.h"
#include "MorveltApp/Core/Corrections/OutcomeText.h"
#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"
#include "support/FileText.h"

namespace morvelt {
namespace {

// One table of count texts is looked up by its English singular and plural and compared with the
// expected reading for each count here, first in English and then with the Ukrainian messages in
// place. A separate test fills the remaining placeholders, and the last one reads the catalog as
// text and holds it against the table, so a plural entry added to the catalog needs a row in the
// table as well. The position of a count in this array is also the column of its expected text:
// index 4 is 21, so a count that is added or moved changes every row of the table.
constexpr std::array<long long, 5> kCounts{0, 1, 2, 5, 21};

// The first two members are not just English wording: together they are the key of the lookup and
// have to match the catalog's entry character for character. Each array needs all five texts. A
// shorter list still compiles, but leaves null pointers at its end, which the comparisons would
// then read.
struct CountText {
  const char* one;
  const char* other;
  std::array<const char*, 5> english;    // for 0, 1, 2, 5, 21
  std::array<const char*, 5> ukrainian;  // the same
};

// Each count text of the application, as it reads for 0, 1, 2, 5 and 21.
const CountText kTexts[] = {
    {"%lld item",
     "%lld items",
     {"0 items", "1 item", "2 items", "5 items", "21 items"},
     {"0 записів", "1 запис", "2 записи", "5 записів", "21 запис"}},
    {"%lld undo",
     "%lld undos",
     {"0 undos", "1 undo", "2 undos", "5 undos", "21 undos"},
     {"0 скасувань", "1 скасування", "2 скасування", "5 скасувань", "21 скасування"}},
    {"now: %lld entry, %@ MB",
     "now: %lld entries, %@ MB",
     {"now: 0 entries, %@ MB", "now: 1 entry, %@ MB", "now: 2 entries, %@ MB", "now: 5 entries, %@ MB",
      "now: 21 entries, %@ MB"},
     {"зараз: 0 записів, %@ МБ", "зараз: 1 запис, %@ МБ", "зараз: 2 записи, %@ МБ", "зараз: 5 записів, %@ МБ",
      "зараз: 21 запис, %@ МБ"}},
    {"… %lld more line …",
     "… %lld more lines …",
     {"… 0 more lines …", "… 1 more line …", "… 2 more lines …", "… 5 more lines …", "… 21 more lines …"},
     {"… ще 0 рядків …", "… ще 1 рядок …", "… ще 2 рядки …", "… ще 5 рядків …", "… ще 21 рядок …"}},
    {"… %lld identical line …",
     "… %lld identical lines …",
     {"… 0 identical lines …", "… 1 identical line …", "… 2 identical lines …", "… 5 identical lines …",
      "… 21 identical lines …"},
     {"… 0 однакових рядків …", "… 1 однаковий рядок …", "… 2 однакові рядки …", "… 5 однакових рядків …",
      "… 21 однаковий рядок …"}},
    {"+%lld field · −%lld · %lld changed",
     "+%lld fields · −%lld · %lld changed",
     {"+0 fields · −%lld · %lld changed", "+1 field · −%lld · %lld changed", "+2 fields · −%lld · %lld changed",
      "+5 fields · −%lld · %lld changed", "+21 fields · −%lld · %lld changed"},
     {"+0 полів · −%lld · змінено: %lld", "+1 поле · −%lld · змінено: %lld", "+2 поля · −%lld · змінено: %lld",
      "+5 полів · −%lld · змінено: %lld", "+21 поле · −%lld · змінено: %lld"}},
    {"+%lld line · −%lld · %lld changed",
     "+%lld lines · −%lld · %lld changed",
     {"+0 lines · −%lld · %lld changed", "+1 line · −%lld · %lld changed", "+2 lines · −%lld · %lld changed",
      "+5 lines · −%lld · %lld changed", "+21 lines · −%lld · %lld changed"},
     {"+0 рядків · −%lld · змінено: %lld", "+1 рядок · −%lld · змінено: %lld", "+2 рядки · −%lld · змінено: %lld",
      "+5 рядків · −%lld · змінено: %lld", "+21 рядок · −%lld · змінено: %lld"}},
    {"%lld lookalike letter from another script",
     "%lld lookalike letters from another script",
     {"0 lookalike letters from another script", "1 lookalike letter from another script",
      "2 lookalike letters from another script", "5 lookalike letters from another script",
      "21 lookalike letters from another script"},
     {"0 схожих літер з іншої абетки", "1 схожа літера з іншої абетки", "2 схожі літери з іншої абетки",
      "5 схожих літер з іншої абетки", "21 схожа літера з іншої абетки"}},
    {"%lld unusual space",
     "%lld unusual spaces",
     {"0 unusual spaces", "1 unusual space", "2 unusual spaces", "5 unusual spaces", "21 unusual spaces"},
     {"0 незвичних пробілів", "1 незвичний пробіл", "2 незвичні пробіли", "5 незвичних пробілів",
      "21 незвичний пробіл"}},
    {"%lld invisible character",
     "%lld invisible characters",
     {"0 invisible characters", "1 invisible character", "2 invisible characters", "5 invisible characters",
      "21 invisible characters"},
     {"0 невидимих символів", "1 невидимий символ", "2 невидимі символи", "5 невидимих символів",
      "21 невидимий символ"}},
    {"%lld carriage return",
     "%lld carriage returns",
     {"0 carriage returns", "1 carriage return", "2 carriage returns", "5 carriage returns", "21 carriage returns"},
     {"0 повернень каретки", "1 повернення каретки", "2 повернення каретки", "5 повернень каретки",
      "21 повернення каретки"}},
    {"%lld unusual line break",
     "%lld unusual line breaks",
     {"0 unusual line breaks", "1 unusual line break", "2 unusual line breaks", "5 unusual line breaks",
      "21 unusual line breaks"},
     {"0 незвичних розривів рядка", "1 незвичний розрив рядка", "2 незвичні розриви рядка",
      "5 незвичних розривів рядка", "21 незвичний розрив рядка"}},
    {"%lld decomposed character",
     "%lld decomposed characters",
     {"0 decomposed characters", "1 decomposed character", "2 decomposed characters", "5 decomposed characters",
      "21 decomposed characters"},
     {"0 розкладених символів", "1 розкладений символ", "2 розкладені символи", "5 розкладених символів",
      "21 розкладений символ"}},
    {"%lld more finding",
     "%lld more findings",
     {"0 more findings", "1 more finding", "2 more findings", "5 more findings", "21 more findings"},
     {"ще 0 знахідок", "ще 1 знахідка", "ще 2 знахідки", "ще 5 знахідок", "ще 21 знахідка"}},
    {"%lld more line",
     "%lld more lines",
     {"0 more lines", "1 more line", "2 more lines", "5 more lines", "21 more lines"},
     {"ще 0 рядків", "ще 1 рядок", "ще 2 рядки", "ще 5 рядків", "ще 21 рядок"}},
    {"%lld line · ↩ paste · Esc — back",
     "%lld lines · ↩ paste · Esc — back",
     {"0 lines · ↩ paste · Esc — back", "1 line · ↩ paste · Esc — back", "2 lines · ↩ paste · Esc — back",
      "5 lines · ↩ paste · Esc — back", "21 lines · ↩ paste · Esc — back"},
     {"0 рядків · ↩ вставити · Esc — назад", "1 рядок · ↩ вставити · Esc — назад", "2 рядки · ↩ вставити · Esc — назад",
      "5 рядків · ↩ вставити · Esc — назад", "21 рядок · ↩ вставити · Esc — назад"}},
    {"corrected %lld word · %@ to undo",
     "corrected %lld words · %@ to undo",
     {"corrected 0 words · %@ to undo", "corrected 1 word · %@ to undo", "corrected 2 words · %@ to undo",
      "corrected 5 words · %@ to undo", "corrected 21 words · %@ to undo"},
     {"виправлено 0 слів · %@ — скасувати", "виправлено 1 слово · %@ — скасувати",
      "виправлено 2 слова · %@ — скасувати", "виправлено 5 слів · %@ — скасувати",
      "виправлено 21 слово · %@ — скасувати"}},
    {"%lld language",
     "%lld languages",
     {"0 languages", "1 language", "2 languages", "5 languages", "21 languages"},
     {"0 мов", "1 мова", "2 мови", "5 мов", "21 мова"}},
    {"%lld layout",
     "%lld layouts",
     {"0 layouts", "1 layout", "2 layouts", "5 layouts", "21 layouts"},
     {"0 розкладок", "1 розкладка", "2 розкладки", "5 розкладок", "21 розкладка"}},
    {"%lld entry will be deleted. It cannot be recovered — the content is erased at once.",
     "%lld entries will be deleted. They cannot be recovered — the content is erased at once.",
     {"0 entries will be deleted. They cannot be recovered — the content is erased at once.",
      "1 entry will be deleted. It cannot be recovered — the content is erased at once.",
      "2 entries will be deleted. They cannot be recovered — the content is erased at once.",
      "5 entries will be deleted. They cannot be recovered — the content is erased at once.",
      "21 entries will be deleted. They cannot be recovered — the content is erased at once."},
     {"Буде видалено 0 записів. Відновити не можна — вміст стирається одразу.",
      "Буде видалено 1 запис. Відновити не можна — вміст стирається одразу.",
      "Буде видалено 2 записи. Відновити не можна — вміст стирається одразу.",
      "Буде видалено 5 записів. Відновити не можна — вміст стирається одразу.",
      "Буде видалено 21 запис. Відновити не можна — вміст стирається одразу."}},
    {"%lld result",
     "%lld results",
     {"0 results", "1 result", "2 results", "5 results", "21 results"},
     {"0 результатів", "1 результат", "2 результати", "5 результатів", "21 результат"}},
    {"there are more than %lld snippet",
     "there are more than %lld snippets",
     {"there are more than 0 snippets", "there are more than 1 snippet", "there are more than 2 snippets",
      "there are more than 5 snippets", "there are more than 21 snippets"},
     {"фрагментів більше ніж 0", "фрагментів більше ніж 1", "фрагментів більше ніж 2", "фрагментів більше ніж 5",
      "фрагментів більше ніж 21"}},
    {"%lld line: %@",
     "%lld lines: %@",
     {"0 lines: %@", "1 line: %@", "2 lines: %@", "5 lines: %@", "21 lines: %@"},
     {"0 рядків — %@", "1 рядок — %@", "2 рядки — %@", "5 рядків — %@", "21 рядок — %@"}},
};

// The English pass comes first because the Ukrainian messages are installed halfway through the
// test. In English only 1 takes the singular, so 21 reads "21 items"; in Ukrainian 21 takes the
// same form as 1, "21 запис". That is why 21 is among the counts: it separates a rule that looks
// at the last digit from one that only asks whether the count is 1.
TEST(CountTexts, EachCountTextForZeroOneTwoFiveAndTwentyOneInEnglishAndUkrainian) {
  for (const auto& text : kTexts) {
    // The index runs over the counts and picks the expected text from the same column.
    for (std::size_t i = 0; i < kCounts.size(); ++i) {
      // Only the count is passed, so the other placeholders stay in the result as they are
      // written. For 2 the fields text gives "+2 fields · −%lld · %lld changed", and the expected
      // texts therefore contain raw "%@" and "%lld".
      EXPECT_EQ(l10n::localizedCount(app::textDomain, text.one, text.other, kCounts[i]), text.english[i])
          << text.other << " for " << kCounts[i];
    }
  }
  // Declared after the English loop on purpose: from here on the same lookups are expected to give
  // Ukrainian.
  test::UkrainianMessages ukrainian;
  // Without the Ukrainian messages every comparison below would fail, so the test stops here with
  // one clear failure.
  ASSERT_TRUE(ukrainian.ok());
  for (const auto& text : kTexts) {
    for (std::size_t i = 0; i < kCounts.size(); ++i) {
      // An entry that the catalog lacks fails here too, since no expected Ukrainian text equals
      // its English one. Some rows cannot tell every form apart, because the spelling is shared:
      // "1 скасування" and "2 скасування" look alike. Rows such as "рядок", "рядки", "рядків" do
      // separate all three.
      EXPECT_EQ(l10n::localizedCount(app::textDomain, text.one, text.other, kCounts[i]), text.ukrainian[i])
          << text.other << " for " << kCounts[i];
    }
  }
}

// The count does two jobs: it chooses the grammatical form and fills the first placeholder. The
// values after it fill the remaining placeholders in order and have no influence on the form.
TEST(CountTexts, TheTextsFillTheirOtherPlaceholdersAfterTheCount) {
  EXPECT_EQ(app::OutcomeText::correctedWords(1, "Ctrl+Alt+Z"), "corrected 1 word · Ctrl+Alt+Z to undo");
  // The form is chosen by 2 alone, hence "lines"; 3 and 4 then go into the second and third
  // placeholders. They are written as long long to agree with "%lld".
  EXPECT_EQ(l10n::localizedCount(app::textDomain, "+%lld line · −%lld · %lld changed",
                                 "+%lld lines · −%lld · %lld changed", 2, {3LL, 4LL}),
            "+2 lines · −3 · 4 changed");
  test::UkrainianMessages ukrainian;
  ASSERT_TRUE(ukrainian.ok());
  // With 21 the word takes the singular form "слово". The shortcut also stands at another place in
  // the sentence than in English, so the placeholder has to be filled after the translation was
  // chosen.
  EXPECT_EQ(app::OutcomeText::correctedWords(21, "Ctrl+Alt+Z"), "виправлено 21 слово · Ctrl+Alt+Z — скасувати");
  // The count 12 is not in the table and covers the exception to the last-digit rule: 2 takes
  // "записи", but 12 takes "записів", as 11 to 14 do. The size is passed as finished text, so its
  // decimal comma comes from the argument and not from the language.
  EXPECT_EQ(l10n::localizedCount(app::textDomain, "now: %lld entry, %@ MB", "now: %lld entries, %@ MB", 12,
                                 {std::string("3,5")}),
            "зараз: 12 записів, 3,5 МБ");
}

// Every plural entry of the application's catalog is in the table above, and no other entry
// counts an English plural noun ("%lld lines" as a single form would read "1 lines").
TEST(CountTexts, EveryCountTextOfTheCatalogIsAPluralEntryInTheTable) {
  // This is the catalog's source text in the source tree, read as plain text. It does not depend
  // on which messages are installed, so the test needs no Ukrainian setup.
  const auto catalog =
      testing::fileText(std::filesystem::path(MORVELT_SOURCE_DIR) / "resources/locale/uk/Morvelt_MorveltApp.po");
  std::set<std::string> inTable;
  // Only the plural is collected, because the scan below looks at the msgid_plural lines.
  for (const auto& text : kTexts) inTable.insert(text.other);
  // The leading line break ties the match to the start of a line. The group accepts any character
  // but a quote or a backslash, or a backslash with the character after it, so an escaped quote
  // inside a text does not end the capture early. The text is captured as the file spells it,
  // escapes included; the table's plurals contain neither quotes nor backslashes, so the two
  // compare directly.
  const std::regex plural(R"re(\nmsgid_plural "((?:[^"\\]|\\.)*)")re");
  // The iterator keeps references to both the catalog's characters and the regex, so both are
  // named variables that outlive the loop. The default-made one marks the end.
  for (std::sregex_iterator it(catalog.begin(), catalog.end(), plural), end; it != end; ++it) {
    // This checks one direction, from the catalog to the table. The other is covered by the
    // Ukrainian comparisons above, which fail for a row that has no translation.
    EXPECT_TRUE(inTable.contains((*it)[1])) << "not in the table: " << (*it)[1];
  }
  // Finds entries with a single form. In a plural entry the line after msgid is msgid_plural, and
  // its translations start with "msgstr[", so the "msgstr " with a space right after the msgid
  // line leaves those entries out.
  const std::regex single(R"re(\nmsgid "((?:[^"\\]|\\.)*)"\nmsgstr )re");
  // A count, then a word ending in "s" (perhaps after an adjective): "%lld lines", "%lld more
  // findings"; verbs after a count ("Step %lld has …") are no nouns.
  const std::regex countedNoun(R"re(%lld (?:[a-z]+ )?([a-z]+s)\b)re");
  // Words that end in "s" and may follow a number without being a noun. A new text with another
  // such verb right after its count is reported until the verb is added here.
  const std::set<std::string> verbs{"is", "has", "was"};
  for (std::sregex_iterator it(catalog.begin(), catalog.end(), single), end; it != end; ++it) {
    // Kept in a named string because the match results below point into it; a temporary would be
    // gone before they are read.
    const std::string id = (*it)[1];
    std::smatch m;
    // The capture is read only when the search succeeded, which the order of the two conditions
    // ensures. In "%lld more findings" the optional group takes "more " and the capture is
    // "findings", which counts as a noun. In "Step %lld has …" the capture is "has", which is in
    // the set, so the text passes.
    const bool counted = std::regex_search(id, m, countedNoun) && !verbs.contains(m[1]);
    EXPECT_FALSE(counted) << "counts a plural noun without plural forms: " << id;
  }
}

}  // namespace
}  // namespace morvelt
