// Which applications are terminals: every name Debian's terminals go by (desktop id, window
// class and instance as they set them, executable), in any case, the macOS ones, and a
// terminal's accessible role; nothing else.

#include <gtest/gtest.h>

#include <unistd.h>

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
