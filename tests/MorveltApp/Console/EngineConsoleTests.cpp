// The engine console modes over real XKB layouts and small trained models.

#include <gtest/gtest.h>

#include <regex>

#include "LayoutCore/Apostrophe.h"
#include "LayoutCore/InputSourceID.h"
#include "LayoutXkb/XkbLayoutDecoder.h"
#include "MorveltApp/Console/CheckMode.h"
#include "MorveltApp/Console/ConsoleFixtures.h"
#include "MorveltApp/Console/EngineConsole.h"
#include "MorveltApp/Console/SimulateMode.h"

namespace morvelt::console {
namespace {

using fixtures::abc;
using fixtures::Desk;
using fixtures::Lines;
using fixtures::russian;
using fixtures::ukrainian;
using fixtures::us;
using layout::LayoutTable;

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

  // No layout at all: where the layouts were looked for is said.
  Desk empty({}, std::nullopt);
  empty.origin = "DISPLAY не задано, тож файла /nowhere немає — типова розкладка XKB (us)";
  const auto run = empty.check({"ghbdsn"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.lines, (Lines{"немає розкладок", "  звідки: " + empty.origin}));
  EXPECT_EQ(empty.simulate({"привіт"}).lines, (Lines{"немає US", "  звідки: " + empty.origin}));

  const Desk cyrillicOnly({&ukrainian(), &russian()});
  const auto sim = cyrillicOnly.simulate({"привіт"});
  EXPECT_EQ(sim.status, 1);
  EXPECT_EQ(sim.lines, Lines{"немає US"});
}

TEST(EngineModes, ASingleLayoutIsNoResultAndSaysWhereItCameFrom) {
  // One layout types every word as itself: "--simulate" would count each as restored.
  for (const auto* only : {&us(), &ukrainian()}) {
    Desk one({only}, std::string(only->sourceID()));
    one.origin = "за DISPLAY=:77 немає X-сервера, тож файл /etc/default/keyboard";
    const std::string shortID = EngineConsole::shown(only->sourceID());
    const auto sim = one.simulate({"привіт", "hello"});
    EXPECT_EQ(sim.status, 1);
    EXPECT_EQ(sim.lines, (Lines{"нічого симулювати: знайдено лише одну розкладку, " + shortID,
                                "  звідки: за DISPLAY=:77 немає X-сервера, тож файл /etc/default/keyboard"}));

    // "--check" still checks, but the header says why nothing can change.
    const auto checked = one.check({"ghbdsn"});
    EXPECT_EQ(checked.status, 0);
    EXPECT_EQ(checked.lines,
              (Lines{"моделі: en, ru, uk", "розкладки: " + shortID,
                     "  лише одна розкладка — звідки: за DISPLAY=:77 немає X-сервера, тож файл /etc/default/keyboard",
                     "активна: " + shortID, "поріг: 1.5", "", "«ghbdsn» → без змін"}));
  }
}

TEST(EngineModes, WhereTheLayoutsCameFrom) {
  using Origin = EngineConsole::LayoutOrigin;
  const struct {
    Origin origin;
    std::string text;
  } rows[] = {
      {{":5", true, "/etc/default/keyboard", true}, "X-сервер :5"},
      {{":5", false, "/etc/default/keyboard", true}, "за DISPLAY=:5 немає X-сервера, тож файл /etc/default/keyboard"},
      {{std::nullopt, false, "/k", true}, "DISPLAY не задано, тож файл /k"},
      {{"", false, "/k", false}, "DISPLAY не задано, тож файла /k немає — типова розкладка XKB (us)"},
      {{":9", false, "/k", false}, "за DISPLAY=:9 немає X-сервера, тож файла /k немає — типова розкладка XKB (us)"},
  };
  for (const auto& row : rows) EXPECT_EQ(row.origin.describe(), row.text);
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
