// Live correction in terminals (tests/support/TerminalTarget.h): a terminal running
// `cat > FILE`, typed into at a person's timing on the typing robot's keyboard with live
// correction on. The program running there gets exactly the keys typed (no escape sequence of
// Shift and the arrows, no Backspace), each word typed in the wrong layout is offered, and the
// correct chord types the offer (with Backspaces) while nothing else was typed since. A VTE
// terminal the program's profiles did not list before (xfce4-terminal), the same under a name no
// list knows (a terminal by its screen's role alone), and Konsole, each with its screen on the
// accessibility bus with a terminal's role.

#include <gtest/gtest.h>

#include <optional>
#include <random>

#include "TypingRobotDesktopTest.h"
#include "support/TerminalTarget.h"

namespace morvelt::ui {
namespace {

using namespace std::chrono_literals;
using testing::TerminalApplication;

struct Terminal {
  TerminalApplication application;
  bool unlisted = false;  // under a name no list of terminals knows
};

void PrintTo(const Terminal& terminal, std::ostream* os) {
  *os << (terminal.unlisted ? "unlisted " : "") << testing::terminalApplicationName(terminal.application);
}

class TerminalTypingX11 : public TypingRobotDesktopTest, public ::testing::WithParamInterface<Terminal> {
 protected:
  void SetUp() override {
    const TerminalApplication application = GetParam().application;
    if (!testing::terminalInstalled(application)) {
      GTEST_SKIP() << testing::terminalApplicationName(application) << " is not installed (scripts/bootstrap)";
    }
    // The session's assistive technologies on: Qt's terminals show their screens on the bus too.
    startBareDesktop(testing::WindowManagerKind::openbox, true);
    ASSERT_TRUE(desktop_);
    auto terminal = testing::TerminalTarget::start(application, *desktop_, 60s, GetParam().unlisted);
    ASSERT_TRUE(terminal) << terminal.error();
    terminal_ = std::move(terminal.value());
    startProgramAndRobot();
    ASSERT_TRUE(robot_->followFocus(terminal_->pid()));
  }
  void TearDown() override {
    terminal_.reset();
    TypingRobotDesktopTest::TearDown();
  }
  // Waits until the log holds `count` lines with `line` after `from`.
  bool waitForLog(const std::string& line, std::size_t count, std::size_t from) {
    return testing::eventually([&] { return this->count(log().substr(from), line) >= count; }, 5s);
  }

  std::unique_ptr<testing::TerminalTarget> terminal_;
};

TEST_P(TerminalTypingX11, TheProgramGetsTheKeysTypedEachWordIsOfferedAndTheChordTypesAnOffer) {
  const auto trials = prepare({{"uk", "привіт світ як справи"}, {"ru", "привет мир"}});
  std::mt19937 random(57);
  std::string lines;
  for (const auto& trial : trials) {
    const std::size_t from = log().size();
    testing::typeLine(*robot_, trial.keys, TypingRobot::Timing::human(), random);
    lines += trial.typed + " \n";
    EXPECT_TRUE(terminal_->waitForWritten(lines, 5s))
        << "the terminal's program got «" << terminal_->written() << "», typed «" << lines << "»\n"
        << log().substr(from);
    // Every word `--check` corrects is offered; nothing is typed as the user types.
    const auto typedWords = testing::wordsOf(trial.typed);
    std::size_t wrong = 0;
    for (std::size_t k = 0; k < typedWords.size() && k < trial.expected.words.size(); ++k) {
      if (!trial.expected.accepts(k, typedWords[k])) ++wrong;
    }
    EXPECT_GT(wrong, 0u);
    EXPECT_TRUE(waitForLog("hint.offered", wrong, from)) << log().substr(from);
    const std::string said = log().substr(from);
    EXPECT_EQ(count(said, "hint.offered"), wrong) << said;
    EXPECT_EQ(said.find("live.applied"), std::string::npos) << said;
  }

  // The correct chord right after an offer types it; Return then passes the line on.
  const std::size_t from = log().size();
  ASSERT_TRUE(testing::typeText(*robot_, *map_, "ghbdsn ", 120ms));
  ASSERT_TRUE(waitForLog("hint.offered", 1, from)) << log().substr(from);
  ASSERT_TRUE(key("ctrl+alt+k"));
  EXPECT_TRUE(waitForLog("live.applied", 1, from)) << log().substr(from);
  testing::pressReturn(*robot_);
  lines += "привіт \n";
  EXPECT_TRUE(terminal_->waitForWritten(lines, 5s)) << "the terminal's program got «" << terminal_->written() << "»\n"
                                                    << log().substr(from);
}

// The offer stands at the terminal's caret, where the terminal tells the caret's cell over the
// accessibility bus (VTE): typed on the core keyboard on the first row, the plate stands in the
// window's upper part, not under its whole screen (400 px below the line in xfce4-terminal, over
// another window). Konsole tells its cell in its screen's own coordinates: the offer stands there
// too, not under the screen.
class TerminalOfferX11 : public TypingRobotDesktopTest, public ::testing::WithParamInterface<TerminalApplication> {
 protected:
  void SetUp() override {
    if (!testing::terminalInstalled(GetParam())) {
      GTEST_SKIP() << testing::terminalApplicationName(GetParam()) << " is not installed (scripts/bootstrap)";
    }
    startBareDesktop(testing::WindowManagerKind::openbox, true);
    ASSERT_TRUE(desktop_);
    auto terminal = testing::TerminalTarget::start(GetParam(), *desktop_, 60s);
    ASSERT_TRUE(terminal) << terminal.error();
    terminal_ = std::move(terminal.value());
    startProgramAndRobot(true);
    ASSERT_TRUE(robot_->followFocus(terminal_->pid()));
  }
  void TearDown() override {
    terminal_.reset();
    TypingRobotDesktopTest::TearDown();
  }
  // A window's top edge and height on the screen, while it is shown.
  struct Place {
    int top = 0;
    int height = 0;
  };
  std::optional<Place> place(const std::string& window) const {
    const std::string info = run("/usr/bin/xwininfo", {"-id", window}).output;
    const auto number = [&](const std::string& label) -> std::optional<int> {
      const auto at = info.find(label);
      if (at == std::string::npos) return std::nullopt;
      return std::stoi(info.substr(at + label.size()));
    };
    const auto top = number("Absolute upper-left Y:");
    const auto height = number("Height:");
    if (info.find("IsViewable") == std::string::npos || !top || !height) return std::nullopt;
    return Place{*top, *height};
  }

  std::unique_ptr<testing::TerminalTarget> terminal_;
};

TEST_P(TerminalOfferX11, TheOfferStandsAtTheCaret) {
  const std::size_t from = log().size();
  ASSERT_TRUE(testing::typeText(*robot_, *map_, "ghbdsn ", 120ms));
  ASSERT_TRUE(testing::eventually([&] { return log().find("hint.offered", from) != std::string::npos; }, 5s))
      << log().substr(from);
  const auto terminal = place(terminal_->window());
  ASSERT_TRUE(terminal);
  std::optional<Place> plate;
  ASSERT_TRUE(testing::eventually(
      [&] {
        for (const auto& window : visibleWindows()) {
          if (const auto shown = place(window); shown && shown->height < 120) plate = shown;
        }
        return plate.has_value();
      },
      5s))
      << "no plate shown\n" << log().substr(from);
  EXPECT_GT(plate->top, terminal->top);
  EXPECT_LT(plate->top, terminal->top + terminal->height / 2)
      << "the plate's top " << plate->top << ", the terminal's " << terminal->top << " and height " << terminal->height;
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalOfferX11,
                         ::testing::Values(TerminalApplication::xfce4Terminal, TerminalApplication::konsole),
                         [](const auto& param) {
                           std::string name = testing::terminalApplicationName(param.param);
                           std::erase(name, '-');
                           return name;
                         });

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalTypingX11,
                         ::testing::Values(Terminal{TerminalApplication::xfce4Terminal},
                                           Terminal{TerminalApplication::xfce4Terminal, true},
                                           Terminal{TerminalApplication::konsole}),
                         [](const auto& param) {
                           std::string name = testing::terminalApplicationName(param.param.application);
                           std::erase(name, '-');
                           return param.param.unlisted ? "unlisted" + name : name;
                         });

}  // namespace
}  // namespace morvelt::ui
