// Which console mode the first argument selects, what the mode is given, and the frame the
// modes share.

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "MorveltApp/Console/Console.h"
#include "MorveltApp/Console/ConsoleDispatch.h"
#include "MorveltApp/MorveltApp.h"
#include "Platform/Base/Localization.h"

namespace morvelt::console {
namespace {

using Args = std::vector<std::string>;

TEST(ConsoleDispatch, MatchesOnlyAnExactFirstArgument) {
  struct Row {
    Args arguments;
    std::optional<ConsoleMode> mode;
  };
  // Rows with two modes show that the first argument decides, and later ones do not count even if
  // they name a mode. Case, a suffix and a leading space each prevent a match, and an empty string
  // is treated like no mode.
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
    // Adds the row's arguments to a failure message, as all rows share one assertion.
    SCOPED_TRACE(::testing::PrintToString(row.arguments));
    EXPECT_EQ(consoleMode(row.arguments), row.mode);
  }
}

TEST(ConsoleDispatch, EveryOptionWordIsDistinctAndInItsOrder) {
  const std::vector<std::string_view> expected{"--simulate",       "--rules",      "--check",          "--tier",
                                               "--chord-probe",    "--clip-check", "--login-check",    "--tap-check",
                                               "--a11y-check",     "--l10n-check", "--render-screens", "--caret-check",
                                               "--selection-check"};
  // Must hold before the loop, which indexes both lists with the same i.
  ASSERT_EQ(consoleSwitches.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(consoleSwitches[i].option, expected[i]);
    // A mode's numeric value equals its place in the table, so a new mode needs the same position
    // in the enumeration, in consoleSwitches and in the list above.
    EXPECT_EQ(static_cast<std::size_t>(consoleSwitches[i].mode), i);
  }
}

TEST(ConsoleDispatch, TierPrintsTheLabelTheProcessStartedWith) {
  CapturedOutput out;
  const Args args{"--tier", "ignored"};
  // The word after --tier changes neither the output nor the status.
  EXPECT_EQ(entry::run(args, std::string("Zyn"), nullptr, out), 0);
  EXPECT_EQ(out.text(), "Zyn\n");

  // Without a label the process is a development build.
  CapturedOutput again;
  EXPECT_EQ(entry::run(Args{"--tier"}, std::nullopt, nullptr, again), 0);
  EXPECT_EQ(again.text(), "dev\n");

  // The mode prints the values it is handed.
  CapturedOutput direct;
  // Calls the mode directly, past the choice made by entry::run, so the label can only come from
  // the ProcessValues passed in.
  EXPECT_EQ(runConsoleMode(ConsoleMode::tier, {}, app::ProcessValues{"Zyn", nullptr}, direct), 0);
  EXPECT_EQ(direct.text(), "Zyn\n");
}

TEST(ConsoleDispatch, OnlyNoArgumentRunsTheApplication) {
  std::optional<app::ProcessValues> given;
  const entry::ApplicationRunner runner = [&](const app::ProcessValues& values) {
    given = values;
    // An arbitrary status no console mode here returns; getting it back from entry::run shows that
    // the runner's result is passed on unchanged.
    return 7;
  };
  CapturedOutput out;
  EXPECT_EQ(entry::run(Args{}, std::string("Zyn"), nullptr, out, runner), 7);
  // Ends the test if the runner was not called, before given is dereferenced.
  ASSERT_TRUE(given.has_value());
  EXPECT_EQ(given->tier, "Zyn");
  EXPECT_EQ(out.text(), "");
}

// The help follows the interface language; an argument that names no mode, with or without
// dashes, is a mistyped one: the list, status 2, and no application.
TEST(ConsoleDispatch, HelpListsTheModesAndAnArgumentThatIsNoModeToo) {
  struct Row {
    Args arguments;
    int status;
    std::string first;  // the first line printed
  };
  // A message about a mistyped mode ends in a line feed of its own because it is printed as one
  // entry with the blank line after it. Help wins over a mode that follows it, and an unknown
  // first word is not skipped in favour of a later --tier.
  const Row rows[] = {
      {{"--help"}, 0, "usage: morvelt [<mode> [<arguments>…]]"},
      {{"-h", "--tier"}, 0, "usage: morvelt [<mode> [<arguments>…]]"},
      {{"--clipcheck"}, 2, "“--clipcheck” is no mode of Morvelt\n"},
      {{"--TIER"}, 2, "“--TIER” is no mode of Morvelt\n"},
      {{"-psn_0_12345"}, 2, "“-psn_0_12345” is no mode of Morvelt\n"},
      {{"-"}, 2, "“-” is no mode of Morvelt\n"},
      {{"foo"}, 2, "“foo” is no mode of Morvelt\n"},
      {{"x", "--tier"}, 2, "“x” is no mode of Morvelt\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.arguments));
    bool started = false;
    // Stands in for the application and records a start, so a mistyped mode that fell through to
    // the graphical program would be noticed.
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
      // Compares only the start of the line, after two spaces of indent, because an option's
      // arguments may follow it, as in "--clip-check [--watch]".
      const bool listed = std::any_of(out.lines().begin(), out.lines().end(), [&](const std::string& line) {
        return line.starts_with("  " + std::string(mode.option));
      });
      EXPECT_TRUE(listed) << mode.option;
    }
    EXPECT_NE(out.text().find("  --help, -h\n"), std::string::npos);
  }

  // Set only after the English rows, and kept as a named object so that the language holds until
  // the test ends. If the switch fails, the texts below would be in the wrong language, hence the
  // assertion.
  l10n::LanguageScope ukrainian("uk");
  ASSERT_TRUE(ukrainian.ok());
  CapturedOutput out;
  EXPECT_EQ(entry::run(Args{"foo"}, std::string("Zyn"), nullptr, out), 2);
  // Guards the indexes up to 3 used below. The blank line after the message is inside entry 0, so
  // the usage line is entry 1.
  ASSERT_GE(out.lines().size(), 4u);
  EXPECT_EQ(out.lines()[0], "«foo» — такого режиму немає\n");
  EXPECT_EQ(out.lines()[1], "використання: morvelt [<режим> [<аргументи>…]]");
  EXPECT_EQ(out.lines()[3], "  --simulate <слово>…");
}

TEST(ConsoleArguments, OptionsValuesAndWords) {
  ConsoleArguments args(Args{"слово", "--active", "US", "--ladder", "--active", "RU"});
  EXPECT_TRUE(args.has("--ladder"));
  EXPECT_FALSE(args.has("--Ladder"));
  EXPECT_EQ(args.value("--active"), "US");
  // value() has only read the option, so take() still finds it. It removes the first "--active"
  // with its "US" and leaves the later pair, "--active" and "RU", in place.
  EXPECT_EQ(args.take("--active"), "US");
  EXPECT_EQ(args.all(), (Args{"слово", "--ladder", "--active", "RU"}));
  // Drops the named word alone and keeps the order of the rest.
  EXPECT_EQ(args.without({"--ladder"}), (Args{"слово", "--active", "RU"}));

  // An option with nothing after it is no option: it stays as a word.
  ConsoleArguments last(Args{"ghbdsn", "--active"});
  EXPECT_EQ(last.value("--active"), std::nullopt);
  EXPECT_EQ(last.take("--active"), std::nullopt);
  EXPECT_EQ(last.all(), (Args{"ghbdsn", "--active"}));
}

TEST(ConsoleBlocking, GivesTheValueOrRethrowsOnTheWaitingThread) {
  const auto caller = std::this_thread::get_id();
  // The work runs on a thread other than the caller's, which waits for the result.
  EXPECT_NE(blocking([] { return std::this_thread::get_id(); }), caller);
  EXPECT_EQ(blocking([] { return std::string("готово"); }), "готово");
  // The return type is spelled out because a lambda that only throws would be deduced as void. The
  // exception has to reach the waiting thread with its type kept.
  EXPECT_THROW(blocking([]() -> int { throw std::runtime_error("збій"); }), std::runtime_error);
}

}  // namespace
}  // namespace morvelt::console
