// Which applications are terminals: every name Debian's terminals go by (desktop id, window
// class and instance as they set them, executable), in any case, the macOS ones, and a
// terminal's accessible role; nothing else.

#include <gtest/gtest.h>

#include <unistd.h>

#include "Platform/Accessibility/InMemoryAccessibilityReader.h"
#include "Platform/Accessibility/TerminalCheck.h"
#include "Platform/Session/ProcessNames.h"
#include "Platform/Session/TerminalApplications.h"

namespace morvelt {
namespace {

TEST(TerminalApplications, KnowsDebiansTerminalsByEveryNameAndNothingElse) {
  struct Row {
    const char* name;
    bool terminal;
  };
  const Row rows[] = {
      // Window class and instance as each sets them on X11, and the executable.
      {"xfce4-terminal", true},
      {"Xfce4-terminal", true},
      {"mate-terminal", true},
      {"Mate-terminal", true},
      {"com.gexperts.Tilix", true},
      {"Tilix", true},
      {"tilix", true},
      {"Terminator", true},
      {"lxterminal", true},
      {"qterminal", true},
      {"org.gnome.Console", true},
      {"kgx", true},
      {"org.gnome.Ptyxis", true},
      {"URxvt", true},
      {"st-256color", true},
      {"sakura", true},
      {"guake", true},
      {"tilda", true},
      {"org.wezfurlong.wezterm", true},
      {"kitty", true},
      {"Alacritty", true},
      {"konsole", true},
      {"org.kde.konsole", true},
      {"org.gnome.Terminal", true},
      {"gnome-terminal-server", true},
      {"XTerm", true},
      {"yakuake", true},
      {"terminology", true},
      {"cool-retro-term", true},
      {"foot", true},
      // macOS.
      {"com.apple.Terminal", true},
      {"com.googlecode.iterm2", true},
      {"net.kovidgoyal.kitty", true},
      {"com.github.wez.wezterm", true},
      // A name in a case nobody writes it is still the terminal's, as application ids compare.
      {"XFCE4-TERMINAL", true},
      // Not terminals.
      {"org.xfce.mousepad", false},
      {"code", false},
      {"firefox-esr", false},
      {"terminal", false},
      {"", false},
  };
  for (const Row& row : rows) EXPECT_EQ(TerminalApplications::isTerminal(row.name), row.terminal) << row.name;
}

TEST(TerminalApplications, ATerminalsScreenIsKnownByItsRole) {
  EXPECT_TRUE(TerminalApplications::isTerminalRole("terminal"));
  for (const char* role : {"text", "entry", "document text", "Terminal", "AXTextArea", ""}) {
    EXPECT_FALSE(TerminalApplications::isTerminalRole(role)) << role;
  }
}

// The one answer: by the application's id or its process's names, else by the role of the
// element in focus (asked only then), which holds for that element alone.
TEST(TerminalCheck, KnowsATerminalByItsNamesElseByItsScreensRole) {
  InMemoryAccessibilityReader reader;
  reader.addField("screen", 3, "", {}, "AXUnknown").desktopRole = "terminal";
  reader.addField("field", 4, "", {}).desktopRole = "entry";
  reader.focusedByApp = {{1, "field"}, {2, "field"}, {3, "screen"}, {4, "field"}};
  const TerminalCheck desktop = TerminalCheck::reading(reader, 0.25f);
  const TerminalCheck terminals(
      [&](std::int32_t pid) {
        const auto element = reader.focusedElement(pid, 0.25f);
        return element ? reader.desktopRole(element.value(), 0.25f).value() : std::optional<std::string>();
      },
      [](std::int32_t pid) {
        return pid == 2 ? std::vector<std::string>{"python3", "terminator"} : std::vector<std::string>{"myterm"};
      });
  using A = TerminalCheck::Answer;
  struct Row {
    const char* name;
    std::optional<std::string> id;
    std::int32_t pid;
    A answer;
  };
  const Row rows[] = {
      {"its id", "Xfce4-terminal", 1, A::named},         {"its id in a case of its own", "XTERM", 1, A::named},
      {"its process", "terminator-window", 2, A::named}, {"its screen's role", "myterm", 3, A::focusedRole},
      {"a field in focus", "myterm", 4, A::no},          {"nothing known", std::nullopt, 0, A::no},
  };
  for (const Row& row : rows) EXPECT_EQ(terminals.ask(row.id, row.pid), row.answer) << row.name;
  // The desktop's reads the same role through the reader.
  EXPECT_EQ(desktop.ask("myterm", 3), A::focusedRole);
  EXPECT_EQ(desktop.ask("myterm", 4), A::no);
  // A caller that read the element already asks nothing again.
  const int asked = reader.requests(InMemoryAccessibilityReader::Request::focusedElement);
  EXPECT_EQ(terminals.ask("myterm", 3, true), A::focusedRole);
  EXPECT_EQ(terminals.ask("Konsole", 4, false), A::named);
  EXPECT_EQ(terminals.ask("myterm", 4, false), A::no);
  EXPECT_EQ(reader.requests(InMemoryAccessibilityReader::Request::focusedElement), asked);
  EXPECT_FALSE(TerminalCheck().isTerminal("myterm", 3));
}

// The desktop's check asks the focused element every time (the focus moves, within an
// application too), its role once while that element keeps the focus; a role that could not be
// read is asked again.
TEST(TerminalCheck, TheRoleOfAnElementIsAskedOnceWhileItKeepsTheFocus) {
  using Request = InMemoryAccessibilityReader::Request;
  InMemoryAccessibilityReader reader;
  reader.addField("document", 5, "", {}).desktopRole = "text";
  reader.addField("pane", 5, "", {}, "AXUnknown").desktopRole = "terminal";
  reader.addField("other", 6, "", {}).desktopRole = "entry";
  reader.focusedByApp = {{5, "document"}, {6, "other"}};
  const TerminalCheck desktop = TerminalCheck::reading(reader, 0.25f);
  const TerminalCheck copy = desktop;  // the application's copies share what is known
  using A = TerminalCheck::Answer;
  struct Step {
    const char* name;
    std::int32_t pid;
    const char* focus;  // the element in focus in pid 5 before the question
    A answer;
    int roles;  // the roles asked so far
  };
  const Step steps[] = {
      {"the editor's document", 5, "document", A::no, 1},
      {"the same element again", 5, "document", A::no, 1},
      {"another process", 6, "document", A::no, 2},
      {"the focus moved to the editor's terminal pane", 5, "pane", A::focusedRole, 3},
      {"the pane again", 5, "pane", A::focusedRole, 3},
      {"back to the document", 5, "document", A::no, 4},
  };
  int questions = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    reader.focusedByApp[5] = step.focus;
    EXPECT_EQ((questions % 2 == 0 ? desktop : copy).ask("kate", step.pid), step.answer);
    ++questions;
    EXPECT_EQ(reader.requests(Request::focusedElement), questions);
    EXPECT_EQ(reader.requests(Request::role), step.roles);
  }
  // A role the bus did not answer is nothing known, and asked again.
  reader.focusedByApp[6] = "unanswered";
  reader.addField("unanswered", 6, "", {}).desktopRole = "terminal";
  reader.errors[Request::role] = AXError::cannotComplete;
  EXPECT_EQ(desktop.ask("myterm", 6), A::no);
  reader.errors.clear();
  EXPECT_EQ(desktop.ask("myterm", 6), A::focusedRole);
}

TEST(ProcessNames, AProcessIsNamedByItsExecutableAndCommand) {
  const auto names = ProcessNames::of(static_cast<std::int32_t>(::getpid()));
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(names[0], "platform_tests");
  EXPECT_EQ(names[1], "platform_tests");
  EXPECT_TRUE(ProcessNames::of(0).empty());
  EXPECT_TRUE(ProcessNames::of(-1).empty());
}

}  // namespace
}  // namespace morvelt
