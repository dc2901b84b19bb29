// "--l10n-check" over compiled catalogs written into a throw-away locale folder, gettext
// stood in for by a table; and the reading of compiled catalogs itself.

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "MorveltApp/Console/ConsoleFixtures.h"
#include "MorveltApp/Console/LocalisationCheckMode.h"
#include "MorveltApp/Console/MessageCatalog.h"
#include "support/TempFolder.h"

namespace morvelt::console {
namespace {

using namespace std::string_literals;
using fixtures::Lines;
using Entries = std::vector<std::pair<std::string, std::string>>;

// A compiled catalog as msgfmt writes it: the header, then the entries sorted by id.
std::string compiled(Entries entries, bool bigEndian = false) {
  // The empty id carries the catalog's own header, as in a real .mo file. It is added here so
  // callers list only their messages; decoding must leave it out again, which is why two entries
  // come back as two messages further down.
  entries.emplace_back("", "Content-Type: text/plain; charset=UTF-8\nLanguage: uk\n");
  // Callers may give the entries in any order. Pairs compare by id first, so the empty id sorts to
  // the front.
  std::sort(entries.begin(), entries.end());
  // Counted after the header entry went in: kCore with its one message gives n = 2.
  const auto n = static_cast<std::uint32_t>(entries.size());
  std::string out;
  // Appends v as four bytes, lowest first unless bigEndian is set: 28 becomes 1C 00 00 00, or 00
  // 00 00 1C. The mask keeps each cast within one byte.
  auto word = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (bigEndian ? 24 - 8 * i : 8 * i)) & 0xFF));
  };
  // The fixed part is the seven words written below, 28 bytes, so the table of ids starts right
  // after it. A table row is two words, hence 8 * n. With n = 2 the table of texts starts at 44
  // and the strings at 60.
  const std::uint32_t originals = 28;
  const std::uint32_t translations = originals + 8 * n;
  std::uint32_t at = translations + 8 * n;
  std::string strings;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ids;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> texts;
  // Each offset is taken before its string is appended, so it points at the first byte. Both loops
  // fill one buffer, so the texts lie behind all the ids: for kCore the ids take 1 + 9 bytes and
  // the first text starts at 70.
  for (const auto& [id, text] : entries) {
    ids.emplace_back(static_cast<std::uint32_t>(id.size()), at + static_cast<std::uint32_t>(strings.size()));
    strings += id;
    // The closing NUL is stored but not counted in the length. A NUL inside an id is counted,
    // which is how a plural id stays in one entry.
    strings.push_back('\0');
  }
  for (const auto& [id, text] : entries) {
    texts.emplace_back(static_cast<std::uint32_t>(text.size()), at + static_cast<std::uint32_t>(strings.size()));
    strings += text;
    strings.push_back('\0');
  }
  // The .mo magic number goes through the same writer as the other words, so its bytes show which
  // order the file is in; the decoder is told nothing else about it.
  word(0x950412de);
  word(0);
  word(n);
  word(originals);
  word(translations);
  // A hash table of size zero, which the format allows. Its offset still has to be written to keep
  // the seven words that the offsets above count on.
  word(0);
  word(at);
  // Rows go out as length, then offset, ids before texts. This must match the places announced in
  // originals and translations.
  for (const auto& [length, offset] : ids) word(length), word(offset);
  for (const auto& [length, offset] : texts) word(length), word(offset);
  // The strings come last because their offsets were counted from the end of both tables.
  return out + strings;
}

// Lays catalogs out the way gettext looks for them, language/LC_MESSAGES/domain.mo. path() refers
// into this object, so it must live until the check has run.
class LocaleFolder {
 public:
  void write(const std::string& language, const std::string& domain, const std::string& bytes) const {
    const auto dir = folder_.path() / language / "LC_MESSAGES";
    // An existing folder is no error here, so several domains can be written for one language.
    // Without the folder the stream below would fail to open and write nothing.
    std::filesystem::create_directories(dir);
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before a check reads it. Binary mode keeps the bytes as built.
    std::ofstream(dir / (domain + ".mo"), std::ios::binary) << bytes;
  }
  [[nodiscard]] const std::filesystem::path& path() const { return folder_.path(); }

 private:
  morvelt::testing::TempFolder folder_{"morvelt-locale-"};
};

// An empty Lookup translates nothing, which is how a run in English looks to the check.
struct Lookup {
  // domain → id → what gettext answers; ids not listed resolve to themselves.
  std::map<std::string, std::map<std::string, std::string>> answers;
};

// Runs the mode on a made-up environment and returns its status and printed lines. The lookup does
// not depend on the preferences: a test of an English run has to pass both an English preference
// and an empty lookup.
fixtures::Desk::Run check(const std::filesystem::path& folder, const Lookup& lookup,
                          std::vector<std::string> preferences = {"uk_UA.UTF-8"}) {
  LocalisationEnvironment e;
  e.program = "/opt/morvelt/bin/morvelt";
  e.localeDirectory = folder;
  // The table is captured by copy, so the function stays valid on its own. An unknown domain and
  // an unknown id both give the id back, as gettext does.
  e.resolve = [lookup](const std::string& domain, const std::string& id) {
    const auto d = lookup.answers.find(domain);
    if (d == lookup.answers.end()) return id;
    const auto found = d->second.find(id);
    return found == d->second.end() ? id : found->second;
  };
  e.preferences = std::move(preferences);
  CapturedOutput out;
  const int status = runLocalisationCheck(out, e);
  return {status, fixtures::printedLines(out)};
}

// OK reads the same in both languages, so it counts as a key but not as a compared value: four
// keys, three comparisons. Open sorts last and is missing from the expected reports, which show
// three samples per module.
const Entries kApp{{"Close", "Закрити"}, {"%lld lines: %@", "рядків: %lld — %@"}, {"OK", "OK"}, {"Open", "Відкрити"}};
const Entries kCore{{"balanced", "Збалансовано"}};

// Answers for both modules whether or not their files were written; the files on disk decide what
// is checked.
Lookup translatedAll() {
  Lookup l;
  for (const auto& [id, text] : kApp) l.answers["Morvelt_MorveltApp"][id] = text;
  for (const auto& [id, text] : kCore) l.answers["Morvelt_LayoutCore"][id] = text;
  return l;
}

// What the report says when English is the preferred language.
const char* const kHint[] = {
    "  ○ української немає серед бажаних мов, тож кожен текст нижче буде англійською;",
    "    щоб перевірити переклад: LANGUAGE=uk morvelt --l10n-check",
    "    (gettext зважає на LANGUAGE лише за локалі, відмінної від C: LANG=C.UTF-8 чи uk_UA.UTF-8)"};

// The modules are reported in name order, not in the order written. English is listed without a
// catalog of its own. The four compared values are three from the application and one from the
// core.
TEST(LocalisationCheck, EveryTranslatedIdResolvesInUkrainian) {
  LocaleFolder folder;
  folder.write("uk", "Morvelt_MorveltApp", compiled(kApp));
  folder.write("uk", "Morvelt_LayoutCore", compiled(kCore));
  folder.write("uk", "other-program", compiled({{"Close", "Закрити"}}));  // not ours
  const auto run = check(folder.path(), translatedAll());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.lines,
            (Lines{"програма: /opt/morvelt/bin/morvelt", "мови програми: en, uk", "бажана: uk", "",
                   "Morvelt_LayoutCore: 1 ключів, 0 не знайдено", "    balanced → Збалансовано", "",
                   "Morvelt_MorveltApp: 4 ключів, 0 не знайдено", "    %lld lines: %@ → рядків: %lld — %@",
                   "    Close → Закрити", "    OK → OK", "", "перевірено значень: 4", "✔ усе відповідає українською"}));
}

TEST(LocalisationCheck, IdsThatComeBackInEnglishAreFailures) {
  LocaleFolder folder;
  Entries many;
  // Ten ids, more than the eight failures the report lists per module: "text i" and "text j" show
  // only in the count.
  for (char c = 'a'; c <= 'j'; ++c) many.emplace_back(std::string("text ") + c, std::string("текст ") + c);
  folder.write("uk", "Morvelt_ClipCore", compiled(many));
  folder.write("uk", "Morvelt_LayoutCore", compiled(kCore));
  // English asked for: nothing resolves; a catalog that only repeats its ids compares nothing.
  folder.write("uk", "Morvelt_MorveltZyn", compiled({{"OK", "OK"}}));
  const auto run = check(folder.path(), {}, {"en_GB.UTF-8"});
  EXPECT_EQ(run.status, 1);
  // The report says how to ask for Ukrainian.
  EXPECT_EQ(run.lines, (Lines{"програма: /opt/morvelt/bin/morvelt",
                              "мови програми: en, uk",
                              "бажана: en",
                              kHint[0],
                              kHint[1],
                              kHint[2],
                              "",
                              "Morvelt_ClipCore: 10 ключів, 10 не знайдено",
                              "    ✘ text a",
                              "    ✘ text b",
                              "    ✘ text c",
                              "    ✘ text d",
                              "    ✘ text e",
                              "    ✘ text f",
                              "    ✘ text g",
                              "    ✘ text h",
                              "",
                              "Morvelt_LayoutCore: 1 ключів, 1 не знайдено",
                              "    ✘ balanced",
                              "",
                              "Morvelt_MorveltZyn: 1 ключів, 0 не знайдено",
                              "    OK → OK",
                              "",
                              "перевірено значень: 11",
                              "✘ англійською попри переклад — Morvelt_ClipCore: 10, Morvelt_LayoutCore: 1"}));
}

// Placeholders are compared as a sequence: %lld %@ against %@ %lld fails although both hold the
// same two. A translation with none is shown as a dash. These ids do resolve, so they are not
// counted as not found, yet the status is still 1.
TEST(LocalisationCheck, PlaceholdersMustMatchTheirIds) {
  LocaleFolder folder;
  const Entries entries{{"%lld of %@", "%@ з %lld"}, {"%@ copied", "скопійовано"}, {"Close", "Закрити"}};
  folder.write("uk", "Morvelt_MorveltApp", compiled(entries));
  Lookup lookup;
  for (const auto& [id, text] : entries) lookup.answers["Morvelt_MorveltApp"][id] = text;
  const auto run = check(folder.path(), lookup);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.lines, (Lines{"програма: /opt/morvelt/bin/morvelt", "мови програми: en, uk", "бажана: uk", "",
                              "Morvelt_MorveltApp: 3 ключів, 0 не знайдено", "    %@ copied → скопійовано",
                              "    %lld of %@ → %@ з %lld", "    Close → Закрити", "    ✘ формат «%@ copied»: %@ ≠ —",
                              "    ✘ формат «%lld of %@»: %lld %@ ≠ %@ %lld", "", "перевірено значень: 3",
                              "✘ заповнювачі перекладу не ті, що в оригіналі — Morvelt_MorveltApp: 2"}));
}

// The German catalog adds a language and the id "eager"; its texts never reach the report. The key
// count stays that of the Ukrainian catalog, 1.
TEST(LocalisationCheck, TheUkrainianCatalogHoldsEveryIdOfTheOthers) {
  LocaleFolder folder;
  folder.write("uk", "Morvelt_LayoutCore", compiled(kCore));
  folder.write("de", "Morvelt_LayoutCore", compiled({{"balanced", "ausgewogen"}, {"eager", "eifrig"}}));
  Lookup lookup = translatedAll();
  const auto run = check(folder.path(), lookup);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.lines, (Lines{"програма: /opt/morvelt/bin/morvelt", "мови програми: de, en, uk", "бажана: uk", "",
                              "Morvelt_LayoutCore: 1 ключів, 0 не знайдено", "    balanced → Збалансовано",
                              "    ✘ немає в українському: eager", "", "перевірено значень: 1",
                              "✘ українському каталогу бракує ключів — Morvelt_LayoutCore: 1"}));
}

// A module without a Ukrainian catalog is skipped and is absent from the closing failure. A file
// that does not decode gets no section, but it is named at the end and makes the status 1. The
// remaining module is still checked.
TEST(LocalisationCheck, CatalogsThatAreMissingOrDoNotOpen) {
  LocaleFolder folder;
  folder.write("uk", "Morvelt_ClipCore", "not a catalog");
  folder.write("de", "Morvelt_LayoutCore", compiled(kCore));  // no Ukrainian one
  folder.write("uk", "Morvelt_MorveltApp", compiled(kApp));
  const auto run = check(folder.path(), translatedAll());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.lines, (Lines{"програма: /opt/morvelt/bin/morvelt", "мови програми: de, en, uk", "бажана: uk", "",
                              "Morvelt_LayoutCore: українського каталогу немає — пропущено", "",
                              "Morvelt_MorveltApp: 4 ключів, 0 не знайдено", "    %lld lines: %@ → рядків: %lld — %@",
                              "    Close → Закрити", "    OK → OK", "", "перевірено значень: 3",
                              "✘ англійською попри переклад — Morvelt_ClipCore.mo: не відкривається"}));

  // No catalog of ours, and no folder at all.
  LocaleFolder empty;
  // Another program's catalog does not make Ukrainian available, so the preferred language falls
  // back to English even though check() asks for uk_UA.
  empty.write("uk", "other-program", compiled(kCore));
  EXPECT_EQ(check(empty.path(), {}).lines,
            (Lines{"програма: /opt/morvelt/bin/morvelt", "мови програми: en", "бажана: en", "",
                   "✘ жодного каталогу модулів — саме цього разу все було б англійською"}));
  // This folder was never created. It is reported as unreadable, apart from the case of a folder
  // without our catalogs.
  const auto missing = check(empty.path() / "nowhere", {});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.lines, (Lines{"програма: /opt/morvelt/bin/morvelt", "мови програми: en", "бажана: en", "",
                                  "✘ каталоги програми не читаються"}));
}

// The first preference that is available wins: de is passed over for uk, while en_US ahead of uk
// gives en. When none fits, as with fr_FR@euro, the answer is en.
TEST(LocalisationCheck, PreferredLanguageAndPlaceholders) {
  const std::vector<std::string> available{"en", "uk"};
  const struct {
    std::vector<std::string> preferences;
    std::string preferred;
  } rows[] = {
      {{}, "en"},  // the C locale: gettext translates nothing
      {{"uk_UA.UTF-8"}, "uk"},
      {{"uk"}, "uk"},
      {{"de", "uk", "en_US.UTF-8"}, "uk"},
      {{"fr_FR@euro"}, "en"},
      {{"en_US.UTF-8", "uk"}, "en"},
  };
  for (const auto& row : rows) EXPECT_EQ(LocalisationCheck::preferred(row.preferences, available), row.preferred);
  // With both pt_BR and pt available, the name with its region is taken; uk_UA above had only uk
  // to match.
  EXPECT_EQ(LocalisationCheck::preferred({"pt_BR"}, {"en", "pt_BR", "pt"}), "pt_BR");

  // A percent sign before a full stop is plain text. Below, %d, %s and the unfinished %ll do not
  // count either.
  EXPECT_EQ(LocalisationCheck::placeholders("%lld of %@, 100%."), (std::vector<std::string>{"%lld", "%@"}));
  EXPECT_EQ(LocalisationCheck::placeholders("%d %s %ll"), std::vector<std::string>{});
}

TEST(MessageCatalogTest, ReadsWhatMsgfmtWrites) {
  for (const bool bigEndian : {false, true}) {
    // The s suffix keeps the NUL inside the literals; a plain literal would end at it. The id then
    // splits into "one" and its plural "ones", and the text into two forms.
    const auto catalog =
        MessageCatalog::decode(compiled({{"Close", "Закрити"}, {"one\0ones"s, "один\0одні"s}}, bigEndian));
    ASSERT_TRUE(catalog) << catalog.error();
    const auto& messages = catalog.value().messages();
    ASSERT_EQ(messages.size(), 2u);  // the header is left out
    EXPECT_EQ(messages.at("Close").forms, std::vector<std::string>{"Закрити"});
    EXPECT_FALSE(messages.at("Close").plural);
    EXPECT_EQ(messages.at("one").plural, "ones");
    EXPECT_EQ(messages.at("one").forms, (std::vector<std::string>{"один", "одні"}));
  }
  const std::string whole = compiled({{"Close", "Закрити"}});
  // Three kinds of damage: no catalog at all, a cut at byte 20 inside the 28-byte fixed part, and
  // a cut in the last text. Three bytes are needed there: the first is only the closing NUL, and
  // the other two make the text shorter than its stated length.
  for (const auto& broken : {std::string("not a catalog"), whole.substr(0, 20), whole.substr(0, whole.size() - 3)}) {
    EXPECT_FALSE(MessageCatalog::decode(broken).ok());
  }
}

}  // namespace
}  // namespace morvelt::console
