// Pasting from the clipboard history (the paste queue's chord) into a terminal under a name no
// list of terminals knows, on a headless desktop with the running program: a copy of
// xfce4-terminal is known by its screen's accessible role and gets its paste key, Ctrl+Shift+V,
// and the program running there (`cat`) gets the text; a copy of xterm under a class of its own,
// which shows nothing on the accessibility bus, gets Ctrl+V, which pastes nothing there: that
// paste is not logged as done ("queue.pasted"), and the log says why, also while another
// clipboard tool reads the item.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "ProgramDesktopTest.h"
#include "support/Eventually.h"
#include "support/Process.h"
#include "support/TerminalTarget.h"

namespace morvelt::ui {
namespace {

using namespace std::chrono_literals;
using testing::TerminalApplication;

class TerminalPasteX11 : public ProgramDesktopTest {
 protected:
  void SetUp() override {
    // The session's assistive technologies on, as for every terminal test.
    startBareDesktop(testing::WindowManagerKind::openbox, true);
    ASSERT_TRUE(desktop_);
    launchMorvelt(programEnvironment("en"), "clipboard.swept");
  }
  void TearDown() override {
    terminal_.reset();
    ProgramDesktopTest::TearDown();
  }
  // Starts the terminal under a name no list knows, with the keyboard's focus.
  void startTerminal(TerminalApplication application) {
    if (!testing::terminalInstalled(application)) {
      GTEST_SKIP() << testing::terminalApplicationName(application) << " is not installed (scripts/bootstrap)";
    }
    auto terminal = testing::TerminalTarget::start(application, *desktop_, 60s, /*unlisted=*/true);
    ASSERT_TRUE(terminal) << terminal.error();
    terminal_ = std::move(terminal.value());
  }
  // The paste queue's chord starts recording, another client copies `text`, and the chord
  // pastes it into the terminal, once the history holds it.
  void pasteFromTheQueue(const std::string& text) {
    ASSERT_TRUE(key("ctrl+alt+v"));
    ASSERT_TRUE(testing::eventually([&] { return log().find("queue.recording") != std::string::npos; }, 5s)) << log();
    copy(text);
    ASSERT_TRUE(testing::eventually(
        [&] {
          const auto report =
              testing::runProgram(testing::morveltExecutable(), {"--clip-check"}, checkEnvironment(), 20s).output;
          return report.find("\nостанні ") != std::string::npos && report.find("\nостанні 0:") == std::string::npos;
        },
        20s, 200ms))
        << log();
    ASSERT_TRUE(key("ctrl+alt+v"));
  }
  [[nodiscard]] testing::EnvironmentChanges checkEnvironment() const {
    testing::EnvironmentChanges changes = desktop_->environment();
    changes.emplace_back("DISPLAY", std::nullopt);
    return changes;
  }

  std::unique_ptr<testing::TerminalTarget> terminal_;
};

TEST_F(TerminalPasteX11, ATerminalKnownByItsScreensRoleGetsItsPasteKeyAndTheText) {
  ASSERT_NO_FATAL_FAILURE(startTerminal(TerminalApplication::xfce4Terminal));
  ASSERT_NO_FATAL_FAILURE(pasteFromTheQueue("pasted by the role"));
  ASSERT_TRUE(testing::eventually([&] { return log().find("queue.pasted") != std::string::npos; }, 10s)) << log();
  ASSERT_TRUE(key("Return"));
  EXPECT_TRUE(terminal_->waitForWritten("pasted by the role\n", 10s)) << "cat got «" << terminal_->written() << "»\n"
                                                                      << log();
  EXPECT_EQ(log().find("clipboard.pasteDegraded"), std::string::npos) << log();
}

// Another clipboard tool reads the clipboard all along (every 50 ms, as a clipboard manager
// follows it): its reads of the item are no paste into the terminal.
TEST_F(TerminalPasteX11, APasteTheTerminalDidNotTakeIsNotLoggedAsDone) {
  ASSERT_NO_FATAL_FAILURE(startTerminal(TerminalApplication::xterm));
  auto reader = desktop_->launch(
      {"/bin/sh", "-c", "while :; do xclip -o -selection clipboard >/dev/null 2>&1; sleep 0.05; done"});
  ASSERT_TRUE(reader) << reader.error();
  copiers_.push_back(reader.value());
  ASSERT_NO_FATAL_FAILURE(pasteFromTheQueue("not pasted"));
  EXPECT_TRUE(testing::eventually(
      [&] { return log().find("clipboard.pasteDegraded reason=notTaken") != std::string::npos; }, 10s))
      << log();
  EXPECT_EQ(log().find("queue.pasted"), std::string::npos) << log();
  EXPECT_EQ(terminal_->written().find("not pasted"), std::string::npos) << terminal_->written();
}

}  // namespace
}  // namespace morvelt::ui
