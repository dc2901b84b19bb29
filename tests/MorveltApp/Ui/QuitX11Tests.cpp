// Quitting the program as a logout does (SIGTERM), in each state a user leaves it in, on a
// headless desktop: every quit ends with status 0, and the history, the rules and the settings
// are whole after each; a copy that was still coming in is dropped and logged so, the quit waiting
// for no sender. The quit benchmark runs the same states twenty times each.

#include <gtest/gtest.h>

#include <csignal>

#include "QuitScenes.h"

namespace morvelt::ui {
namespace {

// Quits per state: each is a start of the program; the benchmark does many more.
constexpr int quits = 5;

class QuitX11 : public ::testing::TestWithParam<QuitState> {};

TEST_P(QuitX11, EndsWithStatusZeroAndKeepsEverythingWhole) {
  auto started = QuitScenes::start();
  ASSERT_TRUE(started) << started.error();
  auto& scenes = *started.value();
  for (int i = 0; i < quits; ++i) {
    SCOPED_TRACE("quit " + std::to_string(i + 1));
    const auto entered = scenes.enter(GetParam());
    ASSERT_EQ(entered, std::nullopt) << *entered;
    const auto from = scenes.log().size();
    const auto quit = scenes.quit();
    EXPECT_EQ(quit.signal, 0) << scenes.log();
    EXPECT_EQ(quit.exitStatus, 0) << scenes.log();
    if (GetParam() == QuitState::copyInFlight) {
      EXPECT_NE(scenes.log().find("clipboard.dropped reason=stopped", from), std::string::npos) << scenes.log();
    }
    const auto broken = scenes.intact(GetParam());
    EXPECT_EQ(broken, std::nullopt) << *broken;
  }
}

TEST(QuitX11Display, WhenTheDisplayGoesTheProgramEndsWithoutACrashAndKeepsEverythingWhole) {
  auto started = QuitScenes::start();
  ASSERT_TRUE(started) << started.error();
  auto& scenes = *started.value();
  const auto entered = scenes.enter(QuitState::historyOpen);
  ASSERT_EQ(entered, std::nullopt) << *entered;
  const auto ended = scenes.loseDisplay();
  EXPECT_EQ(ended.signal, 0) << scenes.log();
  EXPECT_EQ(ended.exitStatus, 1) << scenes.log();
  const auto broken = scenes.intact(QuitState::historyOpen);
  EXPECT_EQ(broken, std::nullopt) << *broken;
}

// SIGTERM, SIGINT or SIGHUP at any moment of the start (as the process began, while it loads,
// after it launched, once the history runs, once live correction listens), also SIGINT to a
// program a shell started in the background (with SIGINT ignored): the program ends with status
// 0, never by the signal, and nothing of its stays on the X server (no input device) and what it
// keeps is whole.
TEST(QuitX11Signals, ASignalAtAnyMomentOfTheStartEndsItInOrderAndLeavesNoDevice) {
  using namespace std::chrono_literals;
  auto started = QuitScenes::start();
  ASSERT_TRUE(started) << started.error();
  auto& scenes = *started.value();
  const auto devices = scenes.inputDevices();
  ASSERT_FALSE(devices.empty());
  struct Moment {
    int signal;
    std::chrono::milliseconds after;
    std::string line;
    bool backgroundJob = false;
  };
  const Moment moments[] = {
      {SIGTERM, 0ms, ""},
      {SIGHUP, 5ms, ""},
      {SIGINT, 20ms, ""},
      {SIGTERM, 60ms, ""},
      {SIGHUP, 150ms, ""},
      {SIGINT, 300ms, ""},
      {SIGTERM, 600ms, ""},
      {SIGHUP, 1000ms, ""},
      {SIGINT, 1600ms, ""},
      {SIGTERM, 2500ms, ""},
      {SIGHUP, 0ms, "app.launched"},
      {SIGTERM, 0ms, "clipboard.swept"},
      {SIGINT, 0ms, "tap.started"},
      {SIGINT, 0ms, "", true},
      {SIGINT, 100ms, "", true},
      {SIGINT, 400ms, "", true},
      {SIGINT, 0ms, "app.launched", true},
  };
  for (const auto& moment : moments) {
    SCOPED_TRACE("signal " + std::to_string(moment.signal) + " " +
                 (moment.line.empty() ? std::to_string(moment.after.count()) + " ms after the start"
                                      : "once the log holds " + moment.line) +
                 (moment.backgroundJob ? ", started in the background" : ""));
    const auto ended = scenes.interruptStart(moment.signal, moment.after, moment.line, moment.backgroundJob);
    EXPECT_EQ(ended.signal, 0) << scenes.log();
    EXPECT_EQ(ended.exitStatus, 0) << scenes.log();
    EXPECT_EQ(scenes.inputDevices(), devices) << scenes.log();
    const auto broken = scenes.intact(QuitState::historyOpen);
    EXPECT_EQ(broken, std::nullopt) << *broken;
  }
}

INSTANTIATE_TEST_SUITE_P(States, QuitX11,
                         ::testing::Values(QuitState::idle, QuitState::historyWaiting, QuitState::plateShowing,
                                           QuitState::panelOpen, QuitState::historyOpen, QuitState::justStarted,
                                           QuitState::settingsSetAside, QuitState::copyInFlight),
                         [](const ::testing::TestParamInfo<QuitState>& state) {
                           std::string text(name(state.param));
                           std::erase(text, ' ');
                           return text;
                         });

}  // namespace
}  // namespace morvelt::ui
