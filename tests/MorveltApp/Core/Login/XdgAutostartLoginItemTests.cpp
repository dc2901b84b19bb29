#include <gtest/gtest.h>

#include <gio/gdesktopappinfo.h>
#include <glib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "MorveltApp/Core/Login/DesktopEntry.h"
#include "MorveltApp/Core/Login/LoginItem.h"
#include "MorveltApp/Core/Login/XdgAutostartLoginItem.h"
#include "support/FileText.h"
#include "support/TempHome.h"

namespace morvelt::app {
namespace {

class XdgAutostartTest : public ::testing::Test {
 protected:
  // An executable file at a path of the test's choosing, inside the throw-away home.
  std::filesystem::path program(const std::string& relative) {
    const auto path = home_.root() / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
  }
  [[nodiscard]] std::filesystem::path entry() const {
    return home_.root() / ".config" / "autostart" / "com.hollowmarsh.morvelt.desktop";
  }
  void writeEntry(const std::string& text) {
    std::filesystem::create_directories(entry().parent_path());
    std::ofstream(entry(), std::ios::trunc) << text;
  }

  testing::TempHome home_;
};

// The Exec line as GLib's launcher reads it: the key file's escapes, then shell-like words.
std::vector<std::string> glibArguments(const std::filesystem::path& file) {
  GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(file.c_str());
  if (info == nullptr) return {};
  std::vector<std::string> out;
  gint argc = 0;
  gchar** argv = nullptr;
  if (g_shell_parse_argv(g_app_info_get_commandline(G_APP_INFO(info)), &argc, &argv, nullptr)) {
    for (gint i = 0; i < argc; ++i) out.emplace_back(argv[i]);
    g_strfreev(argv);
  }
  g_object_unref(info);
  return out;
}

TEST_F(XdgAutostartTest, RegisteringWritesAnEntryThatStartsTheProgram) {
  const auto morvelt = program("bin/morvelt");
  XdgAutostartLoginItem item(XdgAutostartLoginItem::standardEntryPath(), morvelt);
  EXPECT_EQ(item.entryPath(), entry());
  EXPECT_EQ(LoginItem::state(item), LoginItem::State::disabled());

  EXPECT_EQ(LoginItem::set(true, item), LoginItem::State::enabled());
  EXPECT_EQ(testing::fileText(entry()),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Morvelt\n"
            "Exec=\"" +
                morvelt.string() +
                "\"\n"
                "Icon=com.hollowmarsh.morvelt\n"
                "Terminal=false\n"
                "X-GNOME-Autostart-enabled=true\n");
  EXPECT_EQ(glibArguments(entry()), std::vector<std::string>{morvelt.string()});

  EXPECT_EQ(LoginItem::set(false, item), LoginItem::State::disabled());
  EXPECT_FALSE(std::filesystem::exists(entry()));
  EXPECT_EQ(LoginItem::set(false, item), LoginItem::State::disabled()) << "nothing to remove is no failure";
}

TEST_F(XdgAutostartTest, AwkwardProgramPathsAreQuoted) {
  for (const std::string relative : {"My Programs/morvelt", "it's \"quoted\"/morvelt", "$HOME and `date`/morvelt",
                                     "back\\slash/morvelt", "Програми/morvelt", " leading space/morvelt"}) {
    SCOPED_TRACE(relative);
    const auto morvelt = program(relative);
    XdgAutostartLoginItem item(entry(), morvelt);
    ASSERT_TRUE(item.registerItem().ok());
    EXPECT_EQ(item.currentStatus(), LoginItemStatus::enabled);
    EXPECT_EQ(glibArguments(entry()), std::vector<std::string>{morvelt.string()});
  }
  // GLib's loader looks for the program before expanding "%%", so a percent sign is checked
  // against the rules alone.
  const auto percent = program("100% sure/morvelt");
  XdgAutostartLoginItem item(entry(), percent);
  ASSERT_TRUE(item.registerItem().ok());
  EXPECT_NE(testing::fileText(entry()).find("100%% sure"), std::string::npos);
  EXPECT_EQ(item.currentStatus(), LoginItemStatus::enabled);
}

TEST_F(XdgAutostartTest, AnEntryCountsOnlyWhenItIsOursAndSwitchedOn) {
  const auto morvelt = program("bin/morvelt");
  const std::string exec = "Exec=\"" + morvelt.string() + "\"\n";
  struct Row {
    std::string text;
    LoginItemStatus status;
  };
  const Row rows[] = {
      {"[Desktop Entry]\nType=Application\n" + exec, LoginItemStatus::enabled},
      {"# by hand\n[Desktop Entry]\nType = Application\nExec=" + morvelt.string() + " --quiet\n",
       LoginItemStatus::enabled},
      {"[Desktop Entry]\nType=Application\nHidden=true\n" + exec, LoginItemStatus::notRegistered},
      {"[Desktop Entry]\nType=Application\nX-GNOME-Autostart-enabled=false\n" + exec, LoginItemStatus::notRegistered},
      {"[Desktop Entry]\nType=Application\nExec=/usr/bin/something-else\n", LoginItemStatus::notRegistered},
      {"[Desktop Entry]\nType=Link\n" + exec, LoginItemStatus::notRegistered},
      {"[Other Group]\nType=Application\n" + exec, LoginItemStatus::notRegistered},
      {"[Desktop Entry]\nType=Application\nExec=\"" + morvelt.string() + "\n", LoginItemStatus::notRegistered},
      {"\xFF\xFE", LoginItemStatus::notRegistered},
  };
  XdgAutostartLoginItem item(entry(), morvelt);
  for (const auto& row : rows) {
    writeEntry(row.text);
    EXPECT_EQ(item.currentStatus(), row.status) << row.text;
  }
  // Switching on writes our own entry over whatever was there.
  EXPECT_EQ(LoginItem::set(true, item), LoginItem::State::enabled());
}

TEST_F(XdgAutostartTest, FailuresAreValues) {
  using Case = LoginItemService::Failure::Case;
  EXPECT_EQ(XdgAutostartLoginItem(entry(), {}).registerItem().error().kind, Case::programUnknown);
  EXPECT_EQ(XdgAutostartLoginItem(entry(), "relative/morvelt").registerItem().error().kind, Case::programPathUnusable);
  EXPECT_EQ(XdgAutostartLoginItem(entry(), "/opt/new\nline/morvelt").registerItem().error().kind,
            Case::programPathUnusable);
  EXPECT_FALSE(std::filesystem::exists(entry()));

  // A file where the autostart folder should be.
  std::filesystem::create_directories(entry().parent_path().parent_path());
  std::ofstream(entry().parent_path()) << "not a folder";
  XdgAutostartLoginItem item(entry(), program("bin/morvelt"));
  const auto result = item.registerItem();
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().kind, Case::cannotCreateFolder);
  EXPECT_EQ(LoginItem::set(true, item), LoginItem::State::failed(result.error().describe()));
}

TEST(DesktopEntry, ExecArgumentsFollowTheQuotingRules) {
  struct Row {
    std::string_view exec;  // after the string escapes are resolved
    std::optional<std::vector<std::string>> arguments;
  };
  const Row rows[] = {
      {"/usr/bin/morvelt", std::vector<std::string>{"/usr/bin/morvelt"}},
      {"  \"/a b/c\"  --x ", std::vector<std::string>{"/a b/c", "--x"}},
      {R"("\"\`\$\\")", std::vector<std::string>{"\"`$\\"}},
      {"\"100%% sure\" %U", std::vector<std::string>{"100% sure", "%U"}},
      {"\"open", std::nullopt},
      {"", std::vector<std::string>{}},
  };
  for (const auto& row : rows) EXPECT_EQ(DesktopEntry::execArguments(row.exec), row.arguments) << row.exec;

  const std::string awkward = "/a \"b\" `c` $d \\e %f";
  const auto written = DesktopEntry::escapeValue(DesktopEntry::quoteArgument(awkward));
  EXPECT_EQ(written, R"("/a \\"b\\" \\`c\\` \\$d \\\\e %%f")");
  EXPECT_EQ(DesktopEntry::execArguments(DesktopEntry::unescapeValue(written)), std::vector<std::string>{awkward});
  EXPECT_EQ(DesktopEntry::unescapeValue(DesktopEntry::escapeValue(" a\tb\nc\\")), " a\tb\nc\\");
}

}  // namespace
}  // namespace morvelt::app
