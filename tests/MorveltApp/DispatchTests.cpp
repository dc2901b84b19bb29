// Which console mode the first argument selects, and what the mode is given.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "MorveltApp/AppDelegate.h"
#include "MorveltApp/Console.h"
#include "MorveltApp/MorveltApp.h"

namespace morvelt::app {
namespace {

using Args = std::vector<std::string>;

// Only the first argument is looked at, and it must match a whole option word. So --check before
// --simulate selects check, and --tier in second place selects nothing. Other letter case, a
// leading space or an extra character also gives no mode.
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
    EXPECT_EQ(MorveltApp::consoleMode(row.arguments), row.mode);
  }
}

// Each switch must stand at the index equal to its mode's numeric value: simulate is 0, tier is 3
// and selectionCheck is 12. A new mode therefore needs its enumerator and its table row at the
// same position, and a new entry in this list.
TEST(ConsoleDispatch, EveryOptionWordIsDistinctAndInItsOrder) {
  const std::vector<std::string_view> expected{
      "--simulate",    "--rules",      "--check",   "--tier",          "--chord-probe",
      "--clip-check",  "--login-check", "--tap-check", "--a11y-check", "--l10n-check",
      "--render-screens", "--caret-check", "--selection-check"};
  // The sizes must agree before the loop indexes both lists.
  ASSERT_EQ(consoleSwitches.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(consoleSwitches[i].option, expected[i]);
    EXPECT_EQ(static_cast<std::size_t>(consoleSwitches[i].mode), i);
  }
}

// The label and the tap are kept in static members of AppDelegate, so they last beyond one run,
// and beyond this test within the same process.
TEST(ConsoleDispatch, TierPrintsTheKeptLabelAndKeepsTheLiveTap) {
  CapturedOutput out;
  const Args args{"--tier", "ignored"};
  EXPECT_EQ(MorveltApp::run(args, std::string("Zyn"), nullptr, out), 0);
  EXPECT_EQ(out.text(), "Zyn\n");
  EXPECT_EQ(AppDelegate::tier, "Zyn");
  EXPECT_EQ(AppDelegate::liveTap, nullptr);

  // Without a label the earlier one stays.
  CapturedOutput again;
  // A missing label means "keep", not "clear": the second run prints Zyn from the first.
  EXPECT_EQ(MorveltApp::run(Args{"--tier"}, std::nullopt, nullptr, again), 0);
  EXPECT_EQ(again.text(), "Zyn\n");
}

TEST(ConsoleArguments, OptionsValuesAndWords) {
  ConsoleArguments args(Args{"слово", "--active", "US", "--ladder", "--active", "RU"});
  EXPECT_TRUE(args.has("--ladder"));
  EXPECT_FALSE(args.has("--Ladder"));
  EXPECT_EQ(args.value("--active"), "US");
  // take() removes the first occurrence together with its value, while value() only reads it.
  // After US is taken, the later --active RU is still in place.
  EXPECT_EQ(args.take("--active"), "US");
  EXPECT_EQ(args.all(), (Args{"слово", "--ladder", "--active", "RU"}));
  // without() drops just the named word and not the word after it.
  EXPECT_EQ(args.without({"--ladder"}), (Args{"слово", "--active", "RU"}));

  // An option with nothing after it is no option: it stays as a word.
  ConsoleArguments last(Args{"ghbdsn", "--active"});
  EXPECT_EQ(last.value("--active"), std::nullopt);
  EXPECT_EQ(last.take("--active"), std::nullopt);
  EXPECT_EQ(last.all(), (Args{"ghbdsn", "--active"}));
}

TEST(ConsoleBlocking, GivesTheValueOrRethrowsOnTheWaitingThread) {
  const auto caller = std::this_thread::get_id();
  // The work must run on another thread, while the caller waits for its result.
  EXPECT_NE(blocking([] { return std::this_thread::get_id(); }), caller);
  EXPECT_EQ(blocking([] { return std::string("готово"); }), "готово");
  // The return type is spelled out because a body that only throws would be deduced as void. The
  // exception has to cross from the working thread to the caller.
  EXPECT_THROW(blocking([]() -> int { throw std::runtime_error("збій"); }), std::runtime_error);
}

TEST(BuildStamp, CommitFirstThenTheExecutablesTimeThenAQuestionMark) {
  // The temporary stream is closed at the end of this statement, before the time is set, so no
  // late write can change the file's modification time again.
  const auto file = std::filesystem::temp_directory_path() / "morvelt-stamp-probe";
  { std::ofstream(file) << "x"; }
  // 5 March, 09:07 local time.
  std::tm when{};
  when.tm_year = 2024 - 1900;
  // Months count from zero, so 2 is March, just as years count from 1900.
  when.tm_mon = 2;
  when.tm_mday = 5;
  when.tm_hour = 9;
  when.tm_min = 7;
  // A negative value lets mktime work out whether summer time applies. A fixed value could shift
  // the expected 09:07 by an hour.
  when.tm_isdst = -1;
  const std::time_t t = std::mktime(&when);
  // The first entry is the access time and the second the modification time.
  const timespec times[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

  EXPECT_EQ(AppDelegate::buildStamp(std::string("abc1234"), file), "abc1234");
  // An empty commit counts as none and falls back to the file's time. The day has no leading zero,
  // but the hour does.
  EXPECT_EQ(AppDelegate::buildStamp(std::string(""), file), "5 Mar 09:07");
  EXPECT_EQ(AppDelegate::buildStamp(std::nullopt, file), "5 Mar 09:07");
  // With neither a commit nor a file to read the time from, the stamp is a question mark and not
  // an error.
  EXPECT_EQ(AppDelegate::buildStamp(std::nullopt, file.string() + "-missing"), "?");
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace morvelt::app
