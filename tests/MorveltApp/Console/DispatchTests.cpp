// Which console mode the first argument selects, what the mode is given, and the frame the
// modes share.

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "MorveltApp/Console/Console.h"
#include "MorveltApp/Console/ConsoleDispatch.h"
#include "MorveltApp/MorveltApp.h"

namespace morvelt::console {
namespace {

using Args = std::vector<std::string>;

TEST(ConsoleDispatch, MatchesOnlyAnExactFirstArgument) {
  struct Row {
    Args arguments;
    std::optional<ConsoleMode> mode;
  };
  const Row rows[] = {
      {{}, std::nullopt},
      {{"--simulate"}, ConsoleMode::simulate},
      {{"--rules", "--check"}, ConsoleMode::rules},
      {{"--check", "--simulate"}, ConsoleMode::check},
      {{"--tier"}, ConsoleMode::tier},
      {{"--chord-probe"}, ConsoleMode::chordProbe},
      {{"--clip-check", "a", "--watch"}, ConsoleMode::clipCheck},
      {{"--login-check", "on"}, ConsoleMode::loginCheck},
      {{"--tap-check"}, ConsoleMode::tapCheck},
      {{"--a11y-check"}, ConsoleMode::a11yCheck},
      {{"--l10n-check"}, ConsoleMode::l10nCheck},
      {{"--render-screens", "/tmp/x"}, ConsoleMode::renderScreens},
      {{"--caret-check"}, ConsoleMode::caretCheck},
      {{"--selection-check"}, ConsoleMode::selectionCheck},
      {{"--TIER"}, std::nullopt},
      {{"--tier2"}, std::nullopt},
      {{" --tier"}, std::nullopt},
      {{"-psn_0_12345", "--tier"}, std::nullopt},
      {{""}, std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.arguments));
    EXPECT_EQ(consoleMode(row.arguments), row.mode);
  }
}

TEST(ConsoleDispatch, EveryOptionWordIsDistinctAndInItsOrder) {
  const std::vector<std::string_view> expected{"--simulate",       "--rules",      "--check",          "--tier",
                                               "--chord-probe",    "--clip-check", "--login-check",    "--tap-check",
                                               "--a11y-check",     "--l10n-check", "--render-screens", "--caret-check",
                                               "--selection-check"};
  ASSERT_EQ(consoleSwitches.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(consoleSwitches[i].option, expected[i]);
    EXPECT_EQ(static_cast<std::size_t>(consoleSwitches[i].mode), i);
  }
}

TEST(ConsoleDispatch, TierPrintsTheLabelTheProcessStartedWith) {
  CapturedOutput out;
  const Args args{"--tier", "ignored"};
  EXPECT_EQ(entry::run(args, std::string("Zyn"), nullptr, out), 0);
  EXPECT_EQ(out.text(), "Zyn\n");

  // Without a label the process is a development build.
  CapturedOutput again;
  EXPECT_EQ(entry::run(Args{"--tier"}, std::nullopt, nullptr, again), 0);
  EXPECT_EQ(again.text(), "dev\n");

  // The mode prints the values it is handed.
  CapturedOutput direct;
  EXPECT_EQ(runConsoleMode(ConsoleMode::tier, {}, app::ProcessValues{"Zyn", nullptr}, direct), 0);
  EXPECT_EQ(direct.text(), "Zyn\n");
}

TEST(ConsoleDispatch, NoArgumentOrAWordThatIsNoOptionRunsTheApplication) {
  struct Row {
    Args arguments;
    bool application;
  };
  const Row rows[] = {{{}, true},
                      {{"notes.txt"}, true},
                      {{"x", "--tier"}, true},
                      {{"--tier"}, false},
                      {{"-psn_0_12345"}, false},
                      {{"--TIER"}, false},
                      {{"--help"}, false},
                      {{"-"}, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.arguments));
    std::optional<app::ProcessValues> given;
    const entry::ApplicationRunner runner = [&](const app::ProcessValues& values) {
      given = values;
      return 7;
    };
    CapturedOutput out;
    const int status = entry::run(row.arguments, std::string("Zyn"), nullptr, out, runner);
    EXPECT_EQ(given.has_value(), row.application);
    if (row.application) {
      EXPECT_EQ(status, 7);
      EXPECT_EQ(given->tier, "Zyn");
      EXPECT_EQ(out.text(), "");
    }
  }
}

TEST(ConsoleDispatch, HelpListsTheModesAndAnOptionThatIsNoModeToo) {
  struct Row {
    Args arguments;
    int status;
    std::string first;  // the first line printed
  };
  const Row rows[] = {
      {{"--help"}, 0, "використання: morvelt [<режим> [<аргументи>…]]"},
      {{"-h", "--tier"}, 0, "використання: morvelt [<режим> [<аргументи>…]]"},
      {{"--clipcheck"}, 2, "«--clipcheck» — такого режиму немає\n"},
      {{"--TIER"}, 2, "«--TIER» — такого режиму немає\n"},
      {{"-psn_0_12345"}, 2, "«-psn_0_12345» — такого режиму немає\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.arguments));
    bool started = false;
    const entry::ApplicationRunner runner = [&](const app::ProcessValues&) {
      started = true;
      return 0;
    };
    CapturedOutput out;
    EXPECT_EQ(entry::run(row.arguments, std::string("Zyn"), nullptr, out, runner), row.status);
    EXPECT_FALSE(started);
    ASSERT_FALSE(out.lines().empty());
    EXPECT_EQ(out.lines().front(), row.first);
    // Every mode the dispatch knows is in the list, and so is the help itself.
    for (const auto& mode : consoleSwitches) {
      const bool listed = std::any_of(out.lines().begin(), out.lines().end(), [&](const std::string& line) {
        return line.starts_with("  " + std::string(mode.option));
      });
      EXPECT_TRUE(listed) << mode.option;
    }
    EXPECT_NE(out.text().find("  --help, -h\n"), std::string::npos);
  }
}

TEST(ConsoleArguments, OptionsValuesAndWords) {
  ConsoleArguments args(Args{"слово", "--active", "US", "--ladder", "--active", "RU"});
  EXPECT_TRUE(args.has("--ladder"));
  EXPECT_FALSE(args.has("--Ladder"));
  EXPECT_EQ(args.value("--active"), "US");
  EXPECT_EQ(args.take("--active"), "US");
  EXPECT_EQ(args.all(), (Args{"слово", "--ladder", "--active", "RU"}));
  EXPECT_EQ(args.without({"--ladder"}), (Args{"слово", "--active", "RU"}));

  // An option with nothing after it is no option: it stays as a word.
  ConsoleArguments last(Args{"ghbdsn", "--active"});
  EXPECT_EQ(last.value("--active"), std::nullopt);
  EXPECT_EQ(last.take("--active"), std::nullopt);
  EXPECT_EQ(last.all(), (Args{"ghbdsn", "--active"}));
}

TEST(ConsoleBlocking, GivesTheValueOrRethrowsOnTheWaitingThread) {
  const auto caller = std::this_thread::get_id();
  EXPECT_NE(blocking([] { return std::this_thread::get_id(); }), caller);
  EXPECT_EQ(blocking([] { return std::string("готово"); }), "готово");
  EXPECT_THROW(blocking([]() -> int { throw std::runtime_error("збій"); }), std::runtime_error);
}

}  // namespace
}  // namespace morvelt::console
