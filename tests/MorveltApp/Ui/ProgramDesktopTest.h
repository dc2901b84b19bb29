#pragma once
// A headless desktop with a window manager, the accessibility bus and an unlocked keyring, the
// Qt test window with its text fields, and the program itself started there with its log in a
// file: the base of the tests that drive the running program with keys.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/Eventually.h"
#include "support/Process.h"
#include "support/TestDesktop.h"
#include "support/TestWindowProcess.h"

namespace morvelt::ui {

class ProgramDesktopTest : public ::testing::Test {
 protected:
  // Starts the desktop (three keyboard layouts) and the test window with these fields.
  void startDesktop(const std::vector<std::string>& fields, bool exportEnvironment = true) {
    startBareDesktop(testing::WindowManagerKind::openbox, false, exportEnvironment);
    if (!desktop_) return;
    auto window = testing::TestWindowProcess::start(desktop_->environment(), fields);
    ASSERT_TRUE(window) << window.error();
    window_ = std::move(window.value());
  }
  // Starts the desktop alone (three keyboard layouts, the accessibility bus, an unlocked
  // keyring, the input method `inputMethod_`), with `kind` for window manager and, with `assistiveTechnologies`, the session's
  // assistive technologies on before anything starts (Qt 5 and Firefox show their text then).
  void startBareDesktop(testing::WindowManagerKind kind, bool assistiveTechnologies = false,
                        bool exportEnvironment = true) {
    auto options = testing::TestDesktopOptions::threeLanguageKeyboard();
    options.useWindowManager(kind);
    options.accessibility = true;
    options.assistiveTechnologies = assistiveTechnologies;
    options.keyringPassword = "test";
    options.exportEnvironment = exportEnvironment;
    options.inputMethod = inputMethod_;
    auto started = testing::TestDesktop::start(options);
    ASSERT_TRUE(started) << started.error();
    desktop_ = std::move(started.value());
  }
  void TearDown() override {
    dropCopies();
    if (morvelt_) testing::terminate(*morvelt_);
    window_.reset();
    desktop_.reset();
  }

  [[nodiscard]] std::filesystem::path logPath() const { return desktop_->home() / "morvelt.log"; }
  [[nodiscard]] std::string log() const {
    std::ifstream in(logPath());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The program's environment on this desktop, in `language`, its log in `logPath()`; `extra`
  // last (later entries win).
  [[nodiscard]] testing::EnvironmentChanges programEnvironment(const std::string& language,
                                                               const testing::EnvironmentChanges& extra = {}) const {
    testing::EnvironmentChanges env = desktop_->environment();
    env.insert(env.end(), {{"LANG", std::string("C.UTF-8")},
                           {"LANGUAGE", language},
                           {"QT_QPA_PLATFORM", std::string("xcb")},
                           {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", std::string("1")},
                           {"DBUS_SYSTEM_BUS_ADDRESS", std::string("disabled:")},
                           {"MORVELT_LOG_FILE", logPath().string()}});
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
  }
  // The settings of a user who has been through the first-run window, with `json`'s entries.
  void writeSettings(const std::string& json = "{}") const {
    const auto folder = desktop_->home() / ".config" / "morvelt";
    std::filesystem::create_directories(folder);
    const bool more = json.find(':') != std::string::npos;
    std::ofstream(folder / "settings.json") << R"({"onboarding.v1": true)" << (more ? ", " : "") << json.substr(1);
  }
  // Starts the program (with the settings written, when there are none yet) and waits until its
  // log holds `ready`; the test window's field `field` has the keyboard again.
  void launchMorvelt(const testing::EnvironmentChanges& environment, const std::string& ready,
                     const std::string& field = "plain") {
    using namespace std::chrono_literals;
    if (!std::filesystem::exists(desktop_->home() / ".config" / "morvelt" / "settings.json")) writeSettings();
    const auto before = log().size();
    auto record = desktop_->launch({testing::morveltExecutable().string()}, environment);
    ASSERT_TRUE(record) << record.error();
    morvelt_ = record.value();
    ASSERT_TRUE(testing::eventually(
        [&] {
          const auto text = log();
          return text.size() > before && text.find(ready, before) != std::string::npos;
        },
        30s))
        << log();
    // (A test that types into another application than the test window waits for it itself.)
    if (window_) {
      ASSERT_TRUE(window_->waitForFocus(field, 1s) || window_->focused() == field);
    }
  }

  bool key(const std::string& keys) { return desktop_->xdotool({"key", "--clearmodifiers", keys}).exitStatus == 0; }
  // Another client copies the text and keeps serving it until `dropCopies` (or the test's end).
  void copy(const std::string& text) {
    auto copier = desktop_->copyToClipboard(text);
    ASSERT_TRUE(copier) << copier.error();
    copiers_.push_back(copier.value());
  }
  void dropCopies() {
    for (auto& copier : copiers_) testing::terminate(copier);
    copiers_.clear();
  }
  [[nodiscard]] testing::ProgramRun run(const std::string& program, const std::vector<std::string>& args) const {
    using namespace std::chrono_literals;
    return testing::runProgram(program, args, desktop_->environment(), 20s);
  }
  // The visible window with this name once it shows; empty when none did within 10 seconds.
  [[nodiscard]] std::string visibleWindowNamed(const std::string& name) const {
    using namespace std::chrono_literals;
    std::string id;
    testing::eventually(
        [&] {
          std::istringstream found(run("/usr/bin/xdotool", {"search", "--onlyvisible", "--name", name}).output);
          return static_cast<bool>(std::getline(found, id)) && !id.empty();
        },
        10s);
    return id;
  }
  // The program's windows on screen (the tray icon's, a menu, the heads-up display, the panel).
  [[nodiscard]] std::vector<std::string> visibleWindows() const {
    const auto found = run("/usr/bin/xdotool", {"search", "--onlyvisible", "--pid", std::to_string(morvelt_->pid)});
    std::vector<std::string> ids;
    std::istringstream lines(found.output);
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty()) ids.push_back(line);
    }
    return ids;
  }

  std::unique_ptr<testing::TestDesktop> desktop_;
  // The input method in the key path of the desktops `startBareDesktop` starts.
  testing::InputMethodKind inputMethod_ = testing::InputMethodKind::none;
  std::unique_ptr<testing::TestWindowProcess> window_;
  std::optional<testing::ProcessRecord> morvelt_;
  std::vector<testing::ProcessRecord> copiers_;
};

}  // namespace morvelt::ui
