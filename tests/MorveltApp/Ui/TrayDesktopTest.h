#pragma once
// A headless desktop with a window manager and, when asked, a tray host (trayer) docked at the
// top right: the base of the tests that start the program or a fixture there and read what
// it prints.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/Eventually.h"
#include "support/Process.h"
#include "support/TestDesktop.h"

namespace morvelt::ui {

class TrayDesktopTest : public ::testing::Test {
 protected:
  // Starts the desktop (with a window manager); with `tray`, trayer too, waiting until it is up.
  void startDesktop(testing::TestDesktopOptions options, bool tray = true) {
    using namespace std::chrono_literals;
    options.windowManager = true;
    auto started = testing::TestDesktop::start(options);
    ASSERT_TRUE(started) << started.error();
    desktop_ = std::move(started.value());
    if (!tray) return;
    auto trayer = desktop_->launch({"trayer", "--edge", "top", "--align", "right", "--widthtype", "request", "--height",
                                    "24", "--SetDockType", "true"});
    ASSERT_TRUE(trayer) << trayer.error();
    ASSERT_TRUE(testing::eventually(
        [&] {
          return run("/usr/bin/xwininfo", {"-root", "-tree"}).output.find("\"panel\": (\"panel\" \"trayer\")") !=
                 std::string::npos;
        },
        10s));
  }
  void TearDown() override {
    for (auto& record : children_) testing::terminate(record);
    for (const int fd : outputs_) ::close(fd);
  }

  // Runs a program on the desktop to its end.
  testing::ProgramRun run(const std::string& program, const std::vector<std::string>& args,
                          const testing::EnvironmentChanges& extra = {}) const {
    using namespace std::chrono_literals;
    testing::EnvironmentChanges env = desktop_->environment();
    env.insert(env.end(), extra.begin(), extra.end());
    return testing::runProgram(program, args, env, 20s);
  }

  // Starts a program on the desktop with its standard output readable; the read end (-1 when
  // it could not start). It is stopped at the end of the test.
  int start(const std::vector<std::string>& arguments, const testing::EnvironmentChanges& extra = {}) {
    testing::EnvironmentChanges env = desktop_->environment();
    env.insert(env.end(), extra.begin(), extra.end());
    testing::SpawnOptions options;
    options.arguments = arguments;
    options.environment = testing::environmentWith(env);
    options.captureOutput = true;
    std::string failure;
    auto spawned = testing::spawn(options, &failure);
    EXPECT_TRUE(spawned) << failure;
    if (!spawned) return -1;
    children_.push_back(spawned->record);
    outputs_.push_back(spawned->outputFd);
    return spawned->outputFd;
  }

  // Reads lines until one starts with `prefix`; that line, or nothing.
  static std::optional<std::string> awaitLine(int fd, const std::string& prefix,
                                              std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      const auto line = testing::readLine(fd, left);
      if (!line) return std::nullopt;
      if (line->rfind(prefix, 0) == 0) return line;
    }
    return std::nullopt;
  }

  std::unique_ptr<testing::TestDesktop> desktop_;
  std::vector<testing::ProcessRecord> children_;
  std::vector<int> outputs_;
};

}  // namespace morvelt::ui
