#pragma once
// Runs the test window (tests/support/TestWindow.cpp) on a test desktop and follows what it
// reports: the text of each field and which field has the focus. Accessibility is on from the
// start, so AT-SPI sees the window. The process is ended by pid when the object goes. Its GTK
// twin (tests/support/GtkTestWindow.py) also says when a field loses the focus.
//
//   auto window = TestWindowProcess::start(desktop->environment(), {"plain", "secret=password"});
//   ASSERT_TRUE(window) << window.error();
//   EXPECT_TRUE(window.value()->waitForText("plain", "привіт ", 5s));

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Base/Result.h"
#include "support/Process.h"

namespace morvelt::testing {

class TestWindowProcess {
 public:
  // Starts the window and waits until it is shown and has focused its first field (a second on
  // a quiet machine; many on a busy one, hence the long limit).
  static Result<std::unique_ptr<TestWindowProcess>, std::string> start(
      const EnvironmentChanges& environment, const std::vector<std::string>& fields,
      std::chrono::milliseconds timeout = std::chrono::milliseconds(60000));
  // The GTK twin (Debian's python3 with its GTK bindings).
  static Result<std::unique_ptr<TestWindowProcess>, std::string> startGtk(
      const EnvironmentChanges& environment, const std::vector<std::string>& fields,
      std::chrono::milliseconds timeout = std::chrono::milliseconds(60000));
  // Another program that reports a field as the window does (tests/support/AtspiTextWatch.py
  // following a real application's field), once it says "ready" and its first field has the
  // focus.
  static Result<std::unique_ptr<TestWindowProcess>, std::string> watch(
      SpawnOptions options, const std::vector<std::string>& fields,
      std::chrono::milliseconds timeout = std::chrono::milliseconds(60000));
  ~TestWindowProcess();
  TestWindowProcess(const TestWindowProcess&) = delete;
  TestWindowProcess& operator=(const TestWindowProcess&) = delete;

  [[nodiscard]] pid_t pid() const noexcept { return process_.record.pid; }
  // Reads what the window reported so far (waiting at most `wait` for something new).
  void poll(std::chrono::milliseconds wait = std::chrono::milliseconds(0));
  // The last text a field reported ("" before any).
  [[nodiscard]] std::string text(const std::string& field) const;
  [[nodiscard]] const std::string& focused() const noexcept { return focused_; }
  // How many times a field lost the focus (the GTK twin says so).
  [[nodiscard]] int focusLosses() const noexcept { return focusLosses_; }
  // Waits until the field holds exactly `text`; false after `timeout`.
  bool waitForText(const std::string& field, const std::string& text, std::chrono::milliseconds timeout);
  // Waits until `field` has the focus.
  bool waitForFocus(const std::string& field, std::chrono::milliseconds timeout);
  // Every text the field went through, in order.
  [[nodiscard]] std::vector<std::string> history(const std::string& field) const;

 private:
  TestWindowProcess() = default;
  static Result<std::unique_ptr<TestWindowProcess>, std::string> run(SpawnOptions options,
                                                                     const std::vector<std::string>& fields,
                                                                     std::chrono::milliseconds timeout);
  void take(const std::string& line);

  Spawned process_;
  std::map<std::string, std::vector<std::string>> texts_;
  std::string focused_;
  int focusLosses_ = 0;
  std::string pending_;
};

}  // namespace morvelt::testing
