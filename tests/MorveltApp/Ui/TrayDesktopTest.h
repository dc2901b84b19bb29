#pragma once
// A headless desktop with a window manager and, when asked, a tray host (trayer) docked at the
// top right: the base of the tests that start the program or a fixture there and read what
// it prints, and find its icon in the tray host.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "TrayIcons.h"
#include "support/Eventually.h"
#include "support/Process.h"
#include "support/TestDesktop.h"

namespace morvelt::ui {

class TrayDesktopTest : public ::testing::Test {
 protected:
  // Starts the desktop (with a window manager); with `tray`, trayer too, waiting until it is up.
  void startDesktop(testing::TestDesktopOptions options, bool tray = true) {
    options.windowManager = true;
    auto started = testing::TestDesktop::start(options);
    ASSERT_TRUE(started) << started.error();
    desktop_ = std::move(started.value());
    if (!tray) return;
    auto trayer = desktop_->launchTrayHost();
    ASSERT_TRUE(trayer) << trayer.error();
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

  // The docked icon of a program whose windows have the class `className`, from the window tree.
  std::optional<ScreenBox> dockedIcon(const std::string& className) const {
    const auto icons = dockedIcons(className);
    if (icons.empty()) return std::nullopt;
    return icons.front();
  }
  // Every one of them (a program started again may dock before the host let go of the last).
  std::vector<ScreenBox> dockedIcons(const std::string& className) const {
    return ui::dockedIcons(run("/usr/bin/xwininfo", {"-root", "-tree"}).output, className);
  }

  // Reads what a fixture prints until the icon has docked: the last place it told ("docked
  // <x> <y> <w> <h>") is the one the window tree shows inside the tray host. Qt tells a place
  // before the host has taken the icon in. Every other line goes to `other`.
  std::optional<ScreenBox> awaitDocked(int fd, const std::string& className,
                                       const std::function<void(const std::string&)>& other = {},
                                       std::chrono::milliseconds timeout = std::chrono::seconds(20)) const {
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::optional<ScreenBox> told;
    while (std::chrono::steady_clock::now() < deadline) {
      if (const auto line = testing::readLine(fd, 200ms)) {
        if (line->rfind("docked ", 0) == 0) {
          ScreenBox box;
          std::istringstream(line->substr(7)) >> box.x >> box.y >> box.width >> box.height;
          told = box;
        } else if (other) {
          other(*line);
        }
        continue;  // the lines that wait are read first
      }
      if (!told) continue;
      for (const ScreenBox& found : dockedIcons(className)) {
        if (found.x == told->x && found.y == told->y) return told;
      }
    }
    std::ostringstream note;
    if (told) note << "the icon told " << told->x << "," << told->y;
    else note << "the icon told no place";
    for (const ScreenBox& found : dockedIcons(className))
      note << "; the tray host holds one at " << found.x << "," << found.y;
    // The tree's own lines for the host and the program's windows, for what went wrong.
    std::istringstream tree(run("/usr/bin/xwininfo", {"-root", "-tree"}).output);
    for (std::string line; std::getline(tree, line);) {
      if (line.find("\"trayer\")") != std::string::npos || line.find("(\"" + className + "\"") != std::string::npos)
        note << "\n" << line;
    }
    ADD_FAILURE() << note.str();
    return std::nullopt;
  }

  std::unique_ptr<testing::TestDesktop> desktop_;
  std::vector<testing::ProcessRecord> children_;
  std::vector<int> outputs_;
};

}  // namespace morvelt::ui
