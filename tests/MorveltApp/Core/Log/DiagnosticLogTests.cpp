/*
 * Checks how DiagnosticLog filters records by channel and level, formats them and picks where they
 * go. The configuration is shared by the whole process and comes from two environment variables,
 * so every change to those must be followed by reloadConfiguration before it counts. The fixture
 * points the log at a file in a temporary folder, and its tests write records and read that file
 * back. The tests without the fixture cover the fallback to standard error and the names and
 * priorities of levels.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "MorveltApp/Core/Log/DiagnosticLog.h"
#include "support/FileText.h"
#include "support/TempFolder.h"

namespace morvelt::app {
namespace {

using Channel = DiagnosticLog::Channel;
using Level = DiagnosticLog::Level;

// Records go to a file of the test's own; the environment is put back afterwards.
class DiagnosticLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("MORVELT_LOG_FILE", file().c_str(), 1);
    ::unsetenv("MORVELT_LOG_LEVEL");
    // Has to come after both variables are set: the file is then the test's own, and the levels
    // are back at the default, info.
    DiagnosticLog::reloadConfiguration();
  }
  void TearDown() override {
    ::unsetenv("MORVELT_LOG_FILE");
    ::unsetenv("MORVELT_LOG_LEVEL");
    // Runs before folder_ is destroyed, so the log no longer points into the folder when it goes.
    DiagnosticLog::reloadConfiguration();
  }
  [[nodiscard]] std::filesystem::path file() const { return folder_.path() / "morvelt.log"; }
  [[nodiscard]] std::string written() const { return testing::fileText(file()); }

  testing::TempFolder folder_;
};

TEST_F(DiagnosticLogTest, WritesOneLinePerRecordWithCategoryAndLevel) {
  // No level is given here, and the record comes out as info.
  DiagnosticLog::write(LogLine("tap.started"), Channel::correction);
  DiagnosticLog::write(LogLine("clipboard.failedToStart", {{"error", "keychainLocked"}}), Channel::clipboard,
                       Level::error);
  EXPECT_EQ(written(),
            "correction info tap.started\n"
            "clipboard error clipboard.failedToStart error=keychainLocked\n");
  struct stat info {};
  ASSERT_EQ(::stat(file().c_str(), &info), 0);
  // The mask keeps the permission bits only: the owner may read and write, nobody else has access.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(DiagnosticLogTest, ADisabledLevelWritesNothing) {
  EXPECT_FALSE(DiagnosticLog::isEnabled(Channel::correction, Level::debug));
  DiagnosticLog::write(LogLine("chord.ignored"), Channel::correction, Level::debug);
  // Raises the threshold for one channel: its info record is dropped and its fault passes, while
  // the clipboard channel still writes info.
  DiagnosticLog::setLeastLevel(Channel::correction, Level::error);
  DiagnosticLog::write(LogLine("live.applied"), Channel::correction, Level::info);
  DiagnosticLog::write(LogLine("queue.pasted"), Channel::clipboard, Level::info);
  DiagnosticLog::write(LogLine("tap.failed"), Channel::correction, Level::fault);
  // No least level turns the channel off altogether, so even a fault is dropped.
  DiagnosticLog::setLeastLevel(Channel::clipboard, std::nullopt);
  DiagnosticLog::write(LogLine("clipboard.appRuleFailed"), Channel::clipboard, Level::fault);
  EXPECT_EQ(written(), "clipboard info queue.pasted\ncorrection fault tap.failed\n");
}

TEST_F(DiagnosticLogTest, LevelsComeFromTheEnvironment) {
  struct Row {
    const char* setting;
    bool correctionDebug, correctionInfo, clipboardInfo, clipboardError;
  };
  // A bare level applies to both channels, while channel=level sets that channel and leaves the
  // other at its default. With "clipboard=fault", correction still writes info and clipboard drops
  // even errors.
  const Row rows[] = {
      {"debug", true, true, true, true},
      {"error", false, false, false, true},
      {"off", false, false, false, false},
      {"correction=debug,clipboard=off", true, true, false, false},
      {"clipboard=fault", false, true, false, false},
      {"loud,nobody=debug", false, true, true, true},  // nothing that parses: the default, info
  };
  for (const auto& row : rows) {
    ::setenv("MORVELT_LOG_LEVEL", row.setting, 1);
    DiagnosticLog::reloadConfiguration();
    EXPECT_EQ(DiagnosticLog::isEnabled(Channel::correction, Level::debug), row.correctionDebug) << row.setting;
    EXPECT_EQ(DiagnosticLog::isEnabled(Channel::correction, Level::info), row.correctionInfo) << row.setting;
    EXPECT_EQ(DiagnosticLog::isEnabled(Channel::clipboard, Level::info), row.clipboardInfo) << row.setting;
    EXPECT_EQ(DiagnosticLog::isEnabled(Channel::clipboard, Level::error), row.clipboardError) << row.setting;
  }
}

TEST_F(DiagnosticLogTest, RecordsOfManyThreadsStayWhole) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i) {
        // The padding makes each record long, so that writes cut up or mixed between threads would
        // show. It is logged as its length, not its text, which is what the check below looks for.
        DiagnosticLog::write(LogLine("queue.pasted", {{"thread", t}, {"index", i}, {"padding", std::string(300, 'x')}}),
                             Channel::clipboard);
      }
    });
  }
  // All threads must be finished before the file is read, or records could be missing from the
  // count.
  for (auto& thread : threads) thread.join();
  const std::string text = written();
  std::size_t lines = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    // Every record, the last one included, must end in a line break.
    ASSERT_NE(end, std::string::npos);
    const std::string line = text.substr(start, end - start);
    // Searching backwards from position 0 can match only at the start, so this tests the line's
    // prefix.
    EXPECT_EQ(line.rfind("clipboard info queue.pasted thread=", 0), 0u) << line;
    EXPECT_NE(line.find(" padding=‹300u16 300g›"), std::string::npos) << line;
    ++lines;
    start = end + 1;
  }
  // 4 threads with 200 records each: none lost and none split in two.
  EXPECT_EQ(lines, 800u);
}

TEST(DiagnosticLogSinks, WithoutJournalOrFileRecordsGoToStandardError) {
  struct stat info {};
  // A running journal takes the records ahead of standard error, so the fallback can be seen only
  // where its socket is absent.
  if (::stat("/run/systemd/journal/socket", &info) == 0) GTEST_SKIP() << "a journal runs here; records go to it";
  ::unsetenv("MORVELT_LOG_FILE");
  DiagnosticLog::reloadConfiguration();
  ::testing::internal::CaptureStderr();
  // Written after the reload, which drops any file set earlier, and after the capture has begun,
  // or the line would be missed.
  DiagnosticLog::write(LogLine("web.search", {{"engine", "google"}}), Channel::clipboard);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "clipboard info web.search engine=google\n");
}

TEST(DiagnosticLogNames, LevelsMapToSyslogPriorities) {
  // In syslog a lower number is more severe. None of these levels maps to 4, the warning priority.
  EXPECT_EQ(syslogPriority(Level::debug), 7);
  EXPECT_EQ(syslogPriority(Level::info), 6);
  EXPECT_EQ(syslogPriority(Level::default_), 5);
  EXPECT_EQ(syslogPriority(Level::error), 3);
  EXPECT_EQ(syslogPriority(Level::fault), 2);
  // The enumerator has an underscore because default is a C++ keyword; the logged name leaves it
  // out.
  EXPECT_EQ(caseName(Level::default_), "default");
  EXPECT_EQ(caseName(Channel::clipboard), "clipboard");
}

}  // namespace
}  // namespace morvelt::app
