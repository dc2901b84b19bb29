// KDE's editor closes brackets as they are typed in each of its programs, unless its settings say
// otherwise; no other application is taken for one that does.

#include <gtest/gtest.h>

#include <fstream>

#include "Platform/Session/BracketClosingEditors.h"
#include "support/TempFolder.h"

namespace morvelt {
namespace {

TEST(BracketClosingEditors, KdesEditorAsInstalledUnlessItsSettingsSwitchItOff) {
  testing::TempFolder config;
  for (const char* name : {"org.kde.kate", "kate", "org.kde.kwrite", "kwrite", "KWrite", "kdevelop"}) {
    EXPECT_TRUE(BracketClosingEditors::closesAsTyped(name, config.path())) << name;
  }
  for (const char* name : {"org.gnome.TextEditor", "geany", "mousepad", "firefox-esr", ""}) {
    EXPECT_FALSE(BracketClosingEditors::closesAsTyped(name, config.path())) << name;
  }
  std::ofstream(config.path() / "kwriterc") << "[General]\nAuto Brackets=false\n[KTextEditor Document]\n"
                                               "Auto Brackets = false\n";
  EXPECT_FALSE(BracketClosingEditors::closesAsTyped("org.kde.kwrite", config.path()));
  EXPECT_TRUE(BracketClosingEditors::closesAsTyped("org.kde.kate", config.path()));
  // The setting in another group, or switched on, leaves the program as installed.
  std::ofstream(config.path() / "katerc") << "[General]\nAuto Brackets=false\n[KTextEditor View]\nAuto Brackets=true\n";
  EXPECT_TRUE(BracketClosingEditors::closesAsTyped("kate", config.path()));
  std::ofstream(config.path() / "katerc") << "[KTextEditor View]\nAuto Brackets=false\n";
  EXPECT_FALSE(BracketClosingEditors::closesAsTyped("kate", config.path()));
}

}  // namespace
}  // namespace morvelt
