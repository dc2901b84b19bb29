// The engine console modes over real XKB layouts and small trained models.

#include <gtest/gtest.h>

#include <regex>

#include "LayoutCore/Apostrophe.h"
#include "LayoutCore/InputSourceID.h"
#include "LayoutCore/NGramModel.h"
#include "LayoutXkb/InMemoryLayoutSource.h"
#include "LayoutXkb/XkbLayoutDecoder.h"
#include "MorveltApp/Console/CheckMode.h"
#include "MorveltApp/Console/EngineConsole.h"
#include "MorveltApp/Console/SimulateMode.h"

namespace morvelt::console {
namespace {

using layout::LanguageTag;
using layout::LayoutTable;
using Lines = std::vector<std::string>;

const LayoutTable& table(std::string_view id) {
  static std::map<std::string, LayoutTable, std::less<>> cache;
  if (auto it = cache.find(id); it != cache.end()) return it->second;
  auto decoded = xkb::decodeInputSource(id);
  if (!decoded) throw std::runtime_error("no XKB layout for " + std::string(id));
  return cache.emplace(std::string(id), std::move(decoded).value()).first->second;
}
const LayoutTable& us() { return table(layout::InputSourceID::us); }
const LayoutTable& abc() { return table(layout::InputSourceID::abc); }  // us(mac)
const LayoutTable& ukrainian() { return table(layout::InputSourceID::ukrainianModern); }
const LayoutTable& russian() { return table(layout::InputSourceID::russianPC); }

const layout::NGramModelSet& tinyModels() {
  static const layout::NGramModelSet models{{
      {LanguageTag::uk, layout::NGramModel::train("привіт як справи привіт друже привітання жовтий колір жовті листя "
                                                  "мій рідний край пʼять слів вітаю тебе дякую будь ласка добрий день "
                                                  "вечір тиждень слово слова прийти побачити зробити",
                                                  LanguageTag::uk)},
      {LanguageTag::ru, layout::NGramModel::train("привет как дела привет друг приветствие желтый цвет мир мой родной "
                                                  "край пять слов спасибо пожалуйста добрый день вечер неделя слово "
                                                  "прийти увидеть сделать здравствуйте хорошо",
                                                  LanguageTag::ru)},
      {LanguageTag::en,
       layout::NGramModel::train("hello how are you hello friend the yellow colour of leaves the world "
                                 "is mine thank you please good day evening week come see make there "
                                 "where when what this that with have from they will would people",
                                 LanguageTag::en)},
  }};
  return models;
}

struct Desk {
  std::shared_ptr<xkb::InMemoryLayoutSource> source = std::make_shared<xkb::InMemoryLayoutSource>();
  std::optional<std::string> modelFailure;

  explicit Desk(std::vector<const LayoutTable*> tables,
                std::optional<std::string> current = std::string(layout::InputSourceID::us), bool enabled = true) {
    std::vector<layout::InstalledLayout> installed;
    for (const auto* t : tables) installed.push_back(xkb::InMemoryLayoutSource::installed(*t, enabled));
    source->setLayouts(std::move(installed));
    source->setCurrent(std::move(current));
  }
  Desk() : Desk({&us(), &ukrainian(), &russian()}) {}

  [[nodiscard]] EngineConsoleEnvironment environment() const {
    EngineConsoleEnvironment e;
    e.layouts = source;
    auto failure = modelFailure;
    e.models = [failure]() -> Result<layout::NGramModelSet, std::string> {
      if (failure) return fail(*failure);
      return tinyModels();
    };
    return e;
  }

  struct Run {
    int status;
    Lines lines;
  };
  [[nodiscard]] Run check(Lines args) const {
    CapturedOutput out;
    const int status = runCheck(args, out, environment());
    return {status, out.lines()};
  }
  [[nodiscard]] Run simulate(Lines args) const {
    CapturedOutput out;
    const int status = runSimulate(args, out, environment());
    return {status, out.lines()};
  }
};

const Lines kHeader{"моделі: en, ru, uk", "розкладки: US, RussianWin, Ukrainian-PC", "активна: US", "поріг: 1.5", ""};

TEST(EngineCheck, PrintsTheHeaderAndEachDecision) {
  const auto run = Desk().check({"ghbdsn", "hello"});
  EXPECT_EQ(run.status, 0);
  ASSERT_EQ(run.lines.size(), kHeader.size() + 3) << ::testing::PrintToString(run.lines);
  EXPECT_EQ(Lines(run.lines.begin(), run.lines.begin() + 5), kHeader);
  EXPECT_EQ(run.lines[5], "«ghbdsn» → «привіт»");
  EXPECT_TRUE(
      std::regex_match(run.lines[6], std::regex("    ghbdsn → привіт  Δ [0-9]+\\.[0-9]{2}  \\[Ukrainian-PC\\]")))
      << run.lines[6];
  EXPECT_EQ(run.lines[7], "«hello» → без змін");
}

TEST(EngineCheck, ActiveOptionAndItsEdges) {
  struct Row {
    Lines args;
    std::string activeLine;  // a pattern
    std::string firstText;   // the start of the line after the header, when a text is checked
  };
  const Row rows[] = {
      // No words: the header alone.
      {{}, "активна: US", ""},
      // Found by its last dotted component; both arguments leave the list.
      {{"--active", "RussianWin"}, "активна: RussianWin", ""},
      // XKB layout names, as a Linux user names the groups.
      {{"--active", "ua"}, "активна: Ukrainian-PC", ""},
      {{"--active", "ua(winkeys)"}, "активна: Ukrainian-PC", ""},
      {{"--active", "ru"}, "активна: RussianWin", ""},
      {{"--active", "us"}, "активна: US", ""},
      // A name of no installed layout becomes the active identifier; the lease picks a table,
      // and the note says the name is none.
      {{"--active", "Nowhere"},
       "активна: (US|RussianWin|Ukrainian-PC) \\(система каже Nowhere — такої розкладки немає\\)",
       ""},
      {{"--active", "de"}, "активна: (US|RussianWin|Ukrainian-PC) \\(система каже de — такої розкладки немає\\)", ""},
      // The last argument is no option: it stays a word to check.
      {{"--active"}, "активна: US", "«--active» → без змін"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.args));
    const auto run = Desk().check(row.args);
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), kHeader.size() + (row.firstText.empty() ? 0 : 1))
        << ::testing::PrintToString(run.lines);
    EXPECT_TRUE(std::regex_match(run.lines[2], std::regex(row.activeLine))) << run.lines[2];
    Lines others = run.lines;
    others.erase(others.begin() + 2);
    Lines header = kHeader;
    header.erase(header.begin() + 2);
    EXPECT_EQ(Lines(others.begin(), others.begin() + 4), header);
    if (!row.firstText.empty()) {
      EXPECT_EQ(run.lines[5].rfind(row.firstText, 0), 0u) << run.lines[5];
    }
  }
}

TEST(EngineCheck, ReportsAnAliasOfTheActiveLayout) {
  // A second identifier carrying the US keys merges into US; the system naming it is noted.
  Desk desk({&us(), &ukrainian()}, std::string(layout::InputSourceID::abc));
  auto layouts = desk.source->installedKeyboardLayouts();
  auto alias = layouts.front();
  alias.sourceID = std::string(layout::InputSourceID::abc);
  layouts.push_back(alias);
  desk.source->setLayouts(layouts);
  const auto run = desk.check({});
  ASSERT_EQ(run.lines.size(), 5u) << ::testing::PrintToString(run.lines);
  EXPECT_EQ(run.lines[2], "активна: US (система каже ABC — та сама розкладка)");
}

TEST(EngineCheck, AGroupTheEngineDoesNotModelIsReadAsItself) {
  // XKB us,ua,ua(winkeys): the third group goes by "xkb:ua(winkeys)", since the known
  // identifier of Ukrainian already names the second one.
  auto winkeys = xkb::decodeLayout({"ua", "winkeys"}, std::string("xkb:ua(winkeys)"));
  ASSERT_TRUE(winkeys.ok());
  Desk desk({&us(), &ukrainian()}, std::string("xkb:ua(winkeys)"));
  auto layouts = desk.source->installedKeyboardLayouts();
  layouts.push_back(xkb::InMemoryLayoutSource::installed(*winkeys));
  desk.source->setLayouts(layouts);

  const struct {
    Lines args;
    std::string active;
  } rows[] = {
      {{"руддщ"}, "активна: xkb:ua(winkeys)"},                             // the system's active group
      {{"--active", "ua(winkeys)", "руддщ"}, "активна: xkb:ua(winkeys)"},  // its XKB name
      {{"--active", "xkb:ua(winkeys)", "руддщ"}, "активна: xkb:ua(winkeys)"},
      {{"--active", "ua", "руддщ"}, "активна: Ukrainian-PC"},
  };
  for (const auto& row : rows) {
    const auto run = desk.check(row.args);
    ASSERT_EQ(run.lines.size(), 7u) << ::testing::PrintToString(run.lines);
    EXPECT_EQ(run.lines[1], "розкладки: US, Ukrainian-PC");
    EXPECT_EQ(run.lines[2], row.active);
    // English typed with a Ukrainian group active comes back, whichever group it was.
    EXPECT_EQ(run.lines[5], "«руддщ» → «hello»");
  }
}

TEST(EngineCheck, LadderShowsEveryCandidateOfEveryWord) {
  const auto run = Desk().check({"--ladder", "ghbdsn"});
  EXPECT_EQ(run.status, 0);
  ASSERT_GE(run.lines.size(), kHeader.size() + 3) << ::testing::PrintToString(run.lines);
  EXPECT_EQ(run.lines[5], "драбина «ghbdsn»:");
  EXPECT_TRUE(std::regex_match(run.lines[6], std::regex("    → ghbdsn  привіт  Δ [0-9]+\\.[0-9]{2}"))) << run.lines[6];
  ASSERT_EQ(run.lines.size(), kHeader.size() + 4) << ::testing::PrintToString(run.lines);
  EXPECT_EQ(run.lines[7], "«ghbdsn» → «привіт»");
}

TEST(EngineCheck, FailuresEndWithStatusOne) {
  Desk broken;
  broken.modelFailure = "notAModelFile";
  EXPECT_EQ(broken.check({"x"}).lines, Lines{"помилка: notAModelFile"});
  EXPECT_EQ(broken.simulate({"x"}).lines, Lines{"помилка: notAModelFile"});
  EXPECT_EQ(broken.check({}).status, 1);

  const Desk empty({}, std::nullopt);
  const auto run = empty.check({"ghbdsn"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.lines, Lines{"немає розкладок"});

  const Desk cyrillicOnly({&ukrainian(), &russian()});
  const auto sim = cyrillicOnly.simulate({"привіт"});
  EXPECT_EQ(sim.status, 1);
  EXPECT_EQ(sim.lines, Lines{"немає US"});
}

TEST(EngineCheck, LayoutsSwitchedOffInTheSystemStillServe) {
  const Desk off({&us(), &ukrainian(), &russian()}, std::string(layout::InputSourceID::us), false);
  EXPECT_EQ(off.check({}).lines, kHeader);
}

TEST(EngineSimulate, RestoresWordsTypedInTheOtherScript) {
  const auto run = Desk().simulate({"привіт", "hello"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.lines,
            (Lines{"✓  привіт", "   набрано:  ghbdsn", "✓  hello", "   набрано:  руддщ", "", "2/2 відновлено"}));
}

TEST(EngineSimulate, AWordNotRestoredShowsWhatCameOutAndWhy) {
  // "a" typed on the Russian layout is "ф": too short to be corrected alone.
  const auto run = Desk().simulate({"a", "hello"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.lines, (Lines{"✗  a", "   набрано:  ф", "   вийшло:   ф", "   guard:    ф=tooShort", "✓  hello",
                              "   набрано:  руддщ", "", "1/2 відновлено"}));
}

TEST(EngineSimulate, NoWordsIsASuccess) {
  const auto run = Desk().simulate({});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.lines, (Lines{"", "0/0 відновлено"}));
}

TEST(EngineSimulate, OwnAndWrongLayouts) {
  const std::vector<LayoutTable> trio{us(), russian(), ukrainian()};
  struct Row {
    std::string word;
    std::vector<LayoutTable> layouts;
    std::string own, wrong, typed;
  };
  const std::string US(layout::InputSourceID::us), ABC(layout::InputSourceID::abc),
      RU(layout::InputSourceID::russianPC), UK(layout::InputSourceID::ukrainianModern);
  const Row rows[] = {
      {"привіт", trio, UK, US, "ghbdsn"},
      {"слово", trio, RU, US, "ckjdj"},  // both type it: the earlier one
      {"hello", trio, US, RU, "руддщ"},
      {"hello", {us(), abc()}, US, ABC, "hello"},  // no other script: another layout
      {"hello", {us()}, US, US, "hello"},          // nothing else: US itself
      {"a1!", trio, US, RU, "ф1!"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.word);
    const auto& own = Simulate::ownLayout(layout::Apostrophe::normalise(row.word), row.layouts);
    const auto& wrong = Simulate::wrongLayout(own, row.layouts, us());
    EXPECT_EQ(own.sourceID(), row.own);
    EXPECT_EQ(wrong.sourceID(), row.wrong);
    EXPECT_EQ(Simulate::typedUnder(layout::Apostrophe::normalise(row.word), own, wrong), row.typed);
  }
}

TEST(EngineSimulate, AnApostropheIsTypedOnTheLayoutsApostropheKey) {
  // Whichever apostrophe the word carries, it is the Ukrainian layout's letter, typed on the
  // key that layout types an apostrophe with (the Russian layout has none).
  const std::vector<LayoutTable> trio{us(), russian(), ukrainian()};
  for (const std::string word : {"п\u2019ять", "п'ять", "п\u02BCять"}) {
    SCOPED_TRACE(word);
    const std::string normalised = layout::Apostrophe::normalise(word);
    const auto& own = Simulate::ownLayout(normalised, trio);
    EXPECT_EQ(own.sourceID(), layout::InputSourceID::ukrainianModern);
    const std::string typed = Simulate::typedUnder(normalised, own, us());
    EXPECT_TRUE(std::regex_match(typed, std::regex("g[`'~\"]znm"))) << typed;
  }
}

TEST(EngineConsoleText, ShortIdentifiersAndDecimals) {
  EXPECT_EQ(EngineConsole::shown("com.apple.keylayout.Ukrainian-PC"), "Ukrainian-PC");
  EXPECT_EQ(EngineConsole::shown("xkb:ua(phonetic)"), "xkb:ua(phonetic)");
  EXPECT_EQ(EngineConsole::shown("com.apple.keylayout.com.apple.keylayout.X"), "X");
  EXPECT_EQ(EngineConsole::twoDecimals(2.0), "2.00");
  EXPECT_EQ(EngineConsole::twoDecimals(-0.004), "-0.00");
  EXPECT_EQ(EngineConsole::twoDecimals(-1.236), "-1.24");
}

}  // namespace
}  // namespace morvelt::console
