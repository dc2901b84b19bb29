// `make install PREFIX=...`: the installed program runs from its install tree (models,
// catalogs, notices, icons) and appears in the application menu through its desktop entry; a
// program without its data shows the fault instead of reading the build tree.

#include <gtest/gtest.h>

#include <filesystem>

#include "MorveltApp/Core/Login/DesktopEntry.h"
#include "support/FileText.h"
#include "support/Process.h"
#include "support/TempFolder.h"

namespace morvelt::ui {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kKeyboardFile = std::string(MORVELT_TEST_FIXTURES) + "/keyboard/default-keyboard";

TEST(InstallTreeTest, TheInstalledProgramRunsFromItsPrefixAndIsInTheApplicationMenu) {
  testing::TempFolder root;
  const fs::path prefix = root.path() / "a prefix with 'quotes' & $HOME spaces";
  const auto install = testing::runProgram(CMAKE_COMMAND, {"--install", MORVELT_BUILD_DIR, "--prefix", prefix.string()},
                                           {}, 120s);
  ASSERT_EQ(install.exitStatus, 0) << install.errors << install.output;

  for (const char* part :
       {"bin/morvelt", "libexec/morvelt", "share/morvelt/Models/morvelt-models.mvtm",
        "share/morvelt/Acknowledgements/SQLCipher.txt", "share/morvelt/icon/tray/light/menubar-22.png",
        "share/locale/uk/LC_MESSAGES/Morvelt_MorveltApp.mo",
        "share/icons/hicolor/256x256/apps/com.hollowmarsh.morvelt.png",
        "share/icons/hicolor/16x16/apps/com.hollowmarsh.morvelt.png"}) {
    EXPECT_TRUE(fs::exists(prefix / part)) << part;
  }

  const auto text = testing::fileText(prefix / "share/applications/com.hollowmarsh.morvelt.desktop");
  const auto entry = app::DesktopEntry::parse(text);
  ASSERT_TRUE(entry) << text;
  EXPECT_EQ(entry->value("Type"), "Application");
  EXPECT_EQ(entry->value("Name"), "Morvelt");
  EXPECT_EQ(entry->value("Icon"), "com.hollowmarsh.morvelt");
  EXPECT_EQ(entry->value("Categories"), "Utility;");
  const auto exec = app::DesktopEntry::execArguments(*entry->value("Exec"));
  ASSERT_TRUE(exec && exec->size() == 1u) << *entry->value("Exec");
  EXPECT_EQ(fs::path(exec->front()), prefix / "bin/morvelt");

  // The installed program reads the installed models, even when the build tree is gone from
  // its view: its prefix holds everything it needs.
  const auto checked = testing::runProgram(prefix / "bin/morvelt", {"--check", "ghbdsn"},
                                           {{"DISPLAY", std::nullopt}, {"MORVELT_KEYBOARD_CONFIG", kKeyboardFile}});
  EXPECT_EQ(checked.exitStatus, 0) << checked.output;
  EXPECT_NE(checked.output.find("«ghbdsn» → «привіт»"), std::string::npos) << checked.output;

  // Without its data folder, the same program says the models are missing instead of finding
  // the build tree's.
  fs::remove_all(prefix / "share/morvelt");
  const auto broken = testing::runProgram(prefix / "bin/morvelt", {"--check", "ghbdsn"},
                                          {{"DISPLAY", std::nullopt}, {"MORVELT_KEYBOARD_CONFIG", kKeyboardFile}}, 60s,
                                          std::nullopt, root.path());
  EXPECT_EQ(broken.exitStatus, 1);
  EXPECT_NE(broken.output.find("model"), std::string::npos) << broken.output;
}

}  // namespace
}  // namespace morvelt::ui
