// The test desktop starts what a test asks for and leaves nothing behind.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <thread>

#include "support/Eventually.h"
#include "support/Process.h"
#include "support/TestDesktop.h"

namespace morvelt::testing {
namespace {

std::string rootProperty(const TestDesktop& desktop, const std::string& property) {
  return runProgram("/usr/bin/xprop", {"-root", property}, desktop.environment()).output;
}

// A piece that fails ends the start with what failed and why (here setxkbmap's status and
// its own words), and leaves nothing running.
TEST(TestDesktop, AStartThatFailsSaysWhyAndLeavesNothing) {
  TestDesktopOptions options;
  options.layouts = {"us", "no-such-layout"};
  options.windowManager = true;
  const auto started = TestDesktop::start(options);
  ASSERT_FALSE(started);
  EXPECT_TRUE(started.error().starts_with("setxkbmap -layout us,no-such-layout failed: exit status "))
      << started.error();
  EXPECT_NE(started.error().find("Error loading new keyboard description"), std::string::npos) << started.error();
}

TEST(TestDesktop, StartsEveryPieceAndEndsEveryProcess) {
  TestDesktopOptions options;
  options.layouts = {"us", "ua", "ru"};
  options.variants = {"", "winkeys", ""};
  options.windowManager = true;
  options.accessibility = true;
  options.keyringPassword = "test-pass";
  auto started = TestDesktop::start(options);
  ASSERT_TRUE(started) << started.error();
  auto& desktop = *started.value();
  const std::string display = desktop.display();
  const auto home = desktop.home();

  EXPECT_NE(rootProperty(desktop, "_XKB_RULES_NAMES").find("\"us,ua,ru\", \",winkeys,\""), std::string::npos)
      << rootProperty(desktop, "_XKB_RULES_NAMES");
  EXPECT_NE(rootProperty(desktop, "_NET_SUPPORTING_WM_CHECK").find("window id"), std::string::npos);

  // The keyring is unlocked: a secret goes in and comes back without a prompt.
  const auto stored = runProgram("/usr/bin/secret-tool", {"store", "--label=probe", "service", "morvelt-test"},
                                 desktop.environment(), std::chrono::milliseconds(10000), std::string("s3cret"));
  ASSERT_EQ(stored.exitStatus, 0) << stored.errors;
  const auto looked = runProgram("/usr/bin/secret-tool", {"lookup", "service", "morvelt-test"}, desktop.environment());
  EXPECT_EQ(looked.output, "s3cret");
  EXPECT_TRUE(std::filesystem::exists(home / ".local/share/keyrings"));

  // The accessibility bus was activated on our bus: its services run for this desktop only.
  const auto processes = desktop.processes();
  const bool launcher = std::any_of(processes.begin(), processes.end(),
                                    [](const ProcessRecord& r) { return r.name.find("at-spi") != std::string::npos; });
  EXPECT_TRUE(launcher);

  EXPECT_TRUE(desktop.stop());
  EXPECT_TRUE(desktop.processes().empty());
  for (const auto& r : processes) EXPECT_FALSE(isRunning(r)) << r.name << " " << r.pid;
  EXPECT_FALSE(std::filesystem::exists("/tmp/.X" + display.substr(1) + "-lock"));
  EXPECT_FALSE(std::filesystem::exists(home));
}

TEST(TestDesktop, ParallelDesktopsGetTheirOwnDisplays) {
  TestDesktopOptions us, ru;
  us.layouts = {"us"};
  ru.layouts = {"ru"};
  auto first = TestDesktop::start(us);
  auto second = TestDesktop::start(ru);
  ASSERT_TRUE(first) << first.error();
  ASSERT_TRUE(second) << second.error();
  EXPECT_NE(first.value()->display(), second.value()->display());
  EXPECT_NE(rootProperty(*first.value(), "_XKB_RULES_NAMES").find("\"us\""), std::string::npos);
  EXPECT_NE(rootProperty(*second.value(), "_XKB_RULES_NAMES").find("\"ru\""), std::string::npos);
}

TEST(TestDesktop, WithoutADisplayProgramsSeeNoneAndNoBus) {
  TestDesktopOptions options;
  options.display = false;
  options.exportEnvironment = true;
  auto started = TestDesktop::start(options);
  ASSERT_TRUE(started) << started.error();
  const auto home = started.value()->home();
  EXPECT_EQ(std::getenv("DISPLAY"), nullptr);
  EXPECT_EQ(std::string(std::getenv("HOME")), home.string());
  const auto run = runProgram("/bin/sh", {"-c", "echo \"$HOME|${DISPLAY-none}|$DBUS_SESSION_BUS_ADDRESS\""});
  EXPECT_EQ(run.output, home.string() + "|none|disabled:\n");
  // A program launched on the desktop ends with it.
  auto sleeper = started.value()->launch({"sleep", "30"});
  ASSERT_TRUE(sleeper) << sleeper.error();
  EXPECT_TRUE(isRunning(sleeper.value()));
  EXPECT_TRUE(started.value()->stop());
  EXPECT_FALSE(isRunning(sleeper.value()));
  EXPECT_NE(std::getenv("HOME") == nullptr ? std::string() : std::string(std::getenv("HOME")), home.string());
}

TEST(TestDesktop, ATestKilledHalfWayLeavesNothingRunning) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t owner = ::fork();
  ASSERT_GE(owner, 0);
  if (owner == 0) {
    // The killed test: starts a desktop, reports its processes, then waits to be killed.
    ::close(fds[0]);
    TestDesktopOptions options;
    options.sessionBus = true;
    auto desktop = TestDesktop::start(options);
    std::string report;
    if (desktop) {
      report += desktop.value()->home().string() + "\n";
      for (const auto& r : desktop.value()->processes()) report += std::to_string(r.pid) + "\n";
    }
    report += "end\n";
    if (::write(fds[1], report.data(), report.size()) < 0) ::_exit(1);
    ::pause();
    ::_exit(0);
  }
  ::close(fds[1]);
  std::vector<ProcessRecord> records;
  const auto home = readLine(fds[0], std::chrono::milliseconds(20000));
  while (auto line = readLine(fds[0], std::chrono::milliseconds(20000))) {
    if (*line == "end") break;
    ProcessRecord r;
    r.pid = static_cast<pid_t>(std::stol(*line));
    r.startTime = processStartTime(r.pid).value_or(0);
    records.push_back(r);
  }
  ::close(fds[0]);
  ::kill(owner, SIGKILL);
  ::waitpid(owner, nullptr, 0);
  ASSERT_TRUE(home && home->find("morvelt-desktop-") != std::string::npos);
  EXPECT_FALSE(records.empty());
  for (auto& r : records) {
    eventually([&] { return !isRunning(r); }, std::chrono::seconds(5), std::chrono::milliseconds(20));
    EXPECT_FALSE(isRunning(r)) << r.pid;
    terminate(r);  // never leave one behind, even when the test fails
  }
  // Only the private folders stay behind a killed test.
  std::filesystem::remove_all(*home);
}

TEST(RunProgram, CapturesBothStreamsAndTheStatus) {
  const auto run = runProgram("/bin/sh", {"-c", "printf 'a\\nb\\n'; echo oops >&2; exit 3"}, {{"UNUSED", "1"}});
  EXPECT_EQ(run.output, "a\nb\n");
  EXPECT_EQ(run.errors, "oops\n");
  EXPECT_EQ(run.exitStatus, 3);
  EXPECT_FALSE(run.timedOut);

  const auto slow = runProgram("/bin/sleep", {"30"}, {}, std::chrono::milliseconds(200));
  EXPECT_TRUE(slow.timedOut);
  EXPECT_EQ(slow.signal, 9);
}

TEST(Terminate, NeverSignalsAProcessWhoseStartTimeDiffers) {
  SpawnOptions sleeper;
  sleeper.arguments = {"sleep", "30"};
  sleeper.environment = environmentWith({});
  auto spawned = spawn(sleeper);
  ASSERT_TRUE(spawned);
  ProcessRecord stale = spawned->record;
  stale.startTime += 1;  // as if the pid now belonged to another process
  EXPECT_TRUE(terminate(stale));
  EXPECT_TRUE(isRunning(spawned->record));
  EXPECT_TRUE(terminate(spawned->record));
  EXPECT_FALSE(isRunning(spawned->record));
}


// A process that outlives its grace is killed with what it started: a helper of its own that
// ignores SIGTERM as well goes with it, and the kill is waited for.
TEST(Terminate, KillsAProcessPastItsGraceWithWhatItStarted) {
  SpawnOptions shell;
  shell.arguments = {"/bin/sh", "-c", "trap '' TERM; sleep 60 & echo $!; wait"};
  shell.environment = environmentWith({});
  shell.captureOutput = true;
  auto spawned = spawn(shell);
  ASSERT_TRUE(spawned);
  const auto line = readLine(spawned->outputFd, std::chrono::seconds(10));
  ::close(spawned->outputFd);
  ASSERT_TRUE(line);
  ProcessRecord helper;
  helper.pid = static_cast<pid_t>(std::stol(*line));
  helper.startTime = processStartTime(helper.pid).value_or(0);
  ASSERT_TRUE(isRunning(helper));
  EXPECT_TRUE(terminate(spawned->record, std::chrono::milliseconds(200)));
  EXPECT_TRUE(eventually([&] { return !isRunning(helper); }, std::chrono::seconds(10)));
  terminate(helper, std::chrono::milliseconds(0));  // never leave one behind, even when the test fails
}

}  // namespace
}  // namespace morvelt::testing
