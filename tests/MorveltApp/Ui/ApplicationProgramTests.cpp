// The application as a program, on Qt's offscreen platform (no display): one running copy per
// user, a second start that shows the running one, and SIGTERM/SIGINT/SIGHUP quitting through the
// same path as the menu's Quit.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/Eventually.h"
#include "support/Process.h"
#include "support/TempFolder.h"

namespace morvelt::ui {
namespace {

using namespace std::chrono_literals;
using testing::EnvironmentChanges;
using testing::ProcessRecord;

// Gives each test a temporary home with its own runtime, config and data folders. The copies a
// test starts share them, so they can find each other.
class ApplicationProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root_.path() / "runtime");
    // The XDG base directory rules want the runtime folder open to its owner alone, so the mode
    // left by the umask is replaced.
    std::filesystem::permissions(root_.path() / "runtime", std::filesystem::perms::owner_all);
    environment_ = {
        {"QT_QPA_PLATFORM", std::string("offscreen")},
        {"HOME", root_.path().string()},
        {"XDG_RUNTIME_DIR", (root_.path() / "runtime").string()},
        {"XDG_CONFIG_HOME", (root_.path() / "config").string()},
        {"XDG_DATA_HOME", (root_.path() / "data").string()},
        {"MORVELT_LOG_FILE", logPath().string()},
        {"DBUS_SESSION_BUS_ADDRESS", std::string("disabled:")},
        {"DBUS_SYSTEM_BUS_ADDRESS", std::string("disabled:")},
        {"LANGUAGE", std::string("en")},
    };
  }
  void TearDown() override {
    // Runs after a failed ASSERT too, so no copy outlives its test. The list also holds copies
    // that have already ended.
    for (auto& record : started_) testing::terminate(record);
  }

  [[nodiscard]] std::filesystem::path logPath() const { return root_.path() / "morvelt.log"; }
  // A log file not yet created reads as empty text, so waiting for a line can begin before the
  // program has written anything.
  [[nodiscard]] std::string log() const {
    std::ifstream in(logPath());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Counts occurrences over the whole log, which all copies of a test share.
  [[nodiscard]] std::size_t logCount(const std::string& needle) const {
    const std::string text = log();
    std::size_t count = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
    return count;
  }

  // A failed spawn is reported with EXPECT, as ASSERT cannot be used in a function that returns a
  // value; the caller then gets an empty record that is not kept for TearDown.
  ProcessRecord start() {
    testing::SpawnOptions options;
    options.arguments = {testing::morveltExecutable().string()};
    options.environment = testing::environmentWith(environment_);
    std::string failure;
    auto spawned = testing::spawn(options, &failure);
    EXPECT_TRUE(spawned.has_value()) << failure;
    if (!spawned) return {};
    started_.push_back(spawned->record);
    return spawned->record;
  }

  // The exit status of our child, or nothing when it still runs after `timeout`.
  static std::optional<int> exitStatus(const ProcessRecord& record, std::chrono::milliseconds timeout) {
    std::optional<int> status;
    testing::eventually(
        [&] {
          int raw = 0;
          // waitpid gives 0 while the child runs and -1 once it has been reaped, and both count as
          // not ended. A status can thus be fetched only once per child.
          if (::waitpid(record.pid, &raw, WNOHANG) != record.pid) return false;
          // A death by signal is reported as shells do: SIGTERM, 15, gives 143 and cannot be
          // mistaken for a clean exit of 0.
          status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
          return true;
        },
        timeout);
    return status;
  }

  testing::TempFolder root_;
  EnvironmentChanges environment_;
  std::vector<ProcessRecord> started_;
};

TEST_F(ApplicationProgramTest, ASecondStartShowsTheRunningCopyAndEnds) {
  const auto first = start();
  // The first copy must be up before the second starts, or the two would race for the place.
  ASSERT_TRUE(testing::eventually([&] { return logCount("app.launched") == 1; }, 20s)) << log();

  const auto second = testing::runProgram(testing::morveltExecutable(), {}, environment_, 20s);
  EXPECT_EQ(second.exitStatus, 0) << second.errors;
  EXPECT_EQ(second.output, "");
  EXPECT_TRUE(testing::eventually([&] { return logCount("app.reopened") == 1; }, 10s)) << log();
  EXPECT_EQ(logCount("app.secondInstance told=true"), 1u) << log();
  EXPECT_TRUE(testing::isRunning(first));
  // With no tray on this platform the log says so, and the program runs on.
  EXPECT_EQ(logCount("app.trayMissing"), 1u) << log();
}

TEST_F(ApplicationProgramTest, StartsRacingEachOtherLeaveOneCopyRunning) {
  std::vector<ProcessRecord> copies;
  for (int i = 0; i < 4; ++i) copies.push_back(start());
  std::vector<std::optional<int>> statuses(copies.size());
  int ended = 0;
  testing::eventually(
      [&] {
        for (std::size_t i = 0; i < copies.size(); ++i) {
          // A status already obtained is kept and not asked for again, since its child is reaped.
          // The zero timeout keeps a running copy from holding up the look at the others.
          if (!statuses[i]) statuses[i] = exitStatus(copies[i], 0ms);
        }
        ended = static_cast<int>(std::count_if(statuses.begin(), statuses.end(), [](auto s) { return s.has_value(); }));
        // Exactly three: if the fourth copy ends as well, the count passes 3 and the check after
        // the loop fails.
        return ended == 3;
      },
      20s);
  for (const auto& status : statuses) {
    if (status) {
      EXPECT_EQ(*status, 0);
    }
  }
  EXPECT_EQ(ended, 3) << log();
  // The copy that stayed may still be launching (a fresh profile's first-run window included).
  EXPECT_TRUE(testing::eventually([&] { return logCount("app.launched") >= 1; }, 10s)) << log();
  // The wait above accepts one or more launches, so a second launch shows up here as a wrong
  // count.
  EXPECT_EQ(logCount("app.launched"), 1u) << log();
}

TEST_F(ApplicationProgramTest, TermIntAndHupQuitThroughTheQuitPath) {
  for (const auto& [number, name] :
       {std::pair{SIGTERM, "SIGTERM"}, std::pair{SIGINT, "SIGINT"}, std::pair{SIGHUP, "SIGHUP"}}) {
    // The log carries over from round to round, so the launch is awaited against the count so far:
    // the second round waits for it to go from 1 to 2.
    const auto launchedBefore = logCount("app.launched");
    const auto copy = start();
    ASSERT_TRUE(testing::eventually([&] { return logCount("app.launched") == launchedBefore + 1; }, 20s)) << log();
    ASSERT_EQ(::kill(copy.pid, number), 0);
    const auto status = exitStatus(copy, 10s);
    ASSERT_TRUE(status.has_value()) << name;
    EXPECT_EQ(*status, 0) << name;
    // No baseline is needed here, because each round sends a different signal and its name should
    // appear once in the whole log.
    EXPECT_EQ(logCount(std::string("app.signal name=") + name), 1u) << log();
  }
}

}  // namespace
}  // namespace morvelt::ui
