#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "KeyTapCore/ProfileTable.h"
#include "support/FileText.h"
#include "support/TempFolder.h"

using namespace morvelt::keytap;

namespace {

const std::vector<AppProfile> shipped = {
    {"com.apple.Terminal", AppPolicyBits(0x02)},
    {"com.anthropic.claudefordesktop", AppPolicyBits(0x80)},
    {"com.apple.TextEdit", AppPolicyBits(0x00)},
    {"org.keepassxc.KeePassXC", AppPolicyBits(0x01)},
};

using morvelt::testing::TempFolder;

}  // namespace

TEST(ProfileTable, UserOverridesFollowTheMergeRule) {
  struct Row {
    const char* app;
    std::uint8_t user;
    std::uint8_t effective;
  };
  const Row rows[] = {
      {"com.apple.Terminal", 0x40, 0x02},              // a shipped hint-only application stays hint-only
      {"com.apple.Terminal", 0x41, 0x41},              // ... unless switched off
      {"com.anthropic.claudefordesktop", 0x20, 0xA0},  // a shipped verifiedSelection bit is kept
      {"com.apple.TextEdit", 0x48, 0x40},              // unknownApp goes once the application is known
      {"org.example.New", 0x48, 0x48},                 // no shipped profile: unchanged
  };
  for (const Row& row : rows) {
    const ProfileTable table(shipped, {{row.app, AppPolicyBits(row.user)}});
    EXPECT_EQ(table.policy(std::string(row.app)).rawValue, row.effective) << row.app << " " << int(row.user);
    ProfileTable viaSet(shipped, {});
    viaSet.set(AppPolicyBits(row.user), row.app);
    EXPECT_EQ(viaSet.policy(std::string(row.app)).rawValue, row.effective) << row.app << " via set";
  }
}

TEST(ProfileTable, LookupPrefersTheUserThenTheShippedProfile) {
  ProfileTable table(shipped, {{"", AppPolicyBits(0x01)}, {"com.apple.TextEdit", AppPolicyBits(0x20)}});
  EXPECT_EQ(table.policy(std::string("com.apple.TextEdit")), AppPolicyBits::offerOnly);
  EXPECT_EQ(table.policy(std::string("org.keepassxc.KeePassXC")), AppPolicyBits::excluded);
  EXPECT_EQ(table.policy(std::string("nobody")), AppPolicyBits::unknownApp);
  EXPECT_EQ(table.policy(std::string("")), AppPolicyBits::unknownApp);
  EXPECT_EQ(table.policy(std::nullopt), AppPolicyBits::unknownApp);
  EXPECT_TRUE(table.isLockedToHints(std::string("com.apple.Terminal")));
  EXPECT_FALSE(table.isLockedToHints(std::nullopt));
  EXPECT_TRUE(table.isOverridden(std::string("com.apple.TextEdit")));
  EXPECT_FALSE(table.isOverridden(std::nullopt));
}

TEST(ProfileTable, OverridesKeepTheirFirstPlace) {
  ProfileTable table(shipped, {{"a", AppPolicyBits(1)}, {"b", AppPolicyBits(2)}, {"a", AppPolicyBits(4)}});
  EXPECT_EQ(table.overrides(), (std::vector<AppProfile>{{"a", AppPolicyBits(4)}, {"b", AppPolicyBits(2)}}));
  table.set(AppPolicyBits(0x10), "b");
  table.set(AppPolicyBits(0x20), "c");
  table.set(AppPolicyBits(0x40), "");
  EXPECT_EQ(table.overrides(),
            (std::vector<AppProfile>{{"a", AppPolicyBits(4)}, {"b", AppPolicyBits(0x10)}, {"c", AppPolicyBits(0x20)}}));
  table.clearOverride("a");
  table.clearOverride("never-set");
  table.set(AppPolicyBits(0x01), "a");
  EXPECT_EQ(table.overrides().back(), (AppProfile{"a", AppPolicyBits(0x01)}));
  EXPECT_EQ(table.overrides().size(), 3u);
}

// The user's entry names its application in any case: one entry, in its first place and its
// first spelling, whatever case it is set, looked up or cleared in.
TEST(ProfileTable, TheUsersEntryNamesItsApplicationInAnyCase) {
  ProfileTable table(shipped, {{"KeePassXC", AppPolicyBits(0x01)}, {"b", AppPolicyBits(0x02)}});
  table.set(AppPolicyBits(0x20), "keepassxc");
  EXPECT_EQ(table.overrides(),
            (std::vector<AppProfile>{{"KeePassXC", AppPolicyBits(0x20)}, {"b", AppPolicyBits(0x02)}}));
  EXPECT_EQ(table.policy(std::string("Keepassxc")), AppPolicyBits(0x20));
  EXPECT_TRUE(table.isOverridden(std::string("KEEPASSXC")));
  EXPECT_TRUE(table.isLockedToHints(std::string("COM.APPLE.TERMINAL")));
  table.clearOverride("KEEPASSXC");
  EXPECT_EQ(table.overrides(), (std::vector<AppProfile>{{"b", AppPolicyBits(0x02)}}));
  EXPECT_EQ(table.policy(std::string("keepassxc")), AppPolicyBits::unknownApp);
  EXPECT_EQ(table.policy(std::string("org.KeePassXC.keepassxc")), AppPolicyBits::excluded);
}

TEST(ProfileTable, ShipsTheMacIdentifiersAndTheLinuxIdsOfTheSameApplications) {
  const ProfileTable table;
  struct Row {
    const char* app;
    std::uint8_t policy;
  };
  const Row rows[] = {
      {"com.microsoft.VSCode", 0x0A},
      {"com.apple.Terminal", 0x02},
      {"com.anthropic.claudefordesktop", 0x80},
      {"com.1password.1password", 0x01},
      {"org.gnome.Terminal", 0x02},
      {"org.kde.konsole", 0x02},
      {"kitty", 0x02},
      {"Alacritty", 0x02},
      {"xterm", 0x02},
      // Every terminal the desktops ship, as the front application names it.
      {"Xfce4-terminal", 0x02},
      {"Mate-terminal", 0x02},
      {"com.gexperts.Tilix", 0x02},
      {"qterminal", 0x02},
      {"konsole", 0x02},
      {"com.github.wez.wezterm", 0x02},
      {"org.keepassxc.KeePassXC", 0x01},
      {"com.bitwarden.desktop", 0x01},
      {"1password", 0x01},
      {"com.google.Chrome", 0x00},
      // The desktops' browsers and editors, as the front application names them: known.
      {"firefox-esr", 0x00},
      {"firefox", 0x00},
      {"org.mozilla.firefox", 0x00},
      {"Chromium", 0x00},
      {"chromium", 0x00},
      {"org.xfce.mousepad", 0x00},
      {"FeatherPad", 0x00},
      {"org.gnome.gedit", 0x00},
      {"org.gnome.TextEditor", 0x00},
      {"org.kde.kate", 0x00},
      {"org.kde.kwrite", 0x00},
      {"pluma", 0x00},
      {"org.x.editor", 0x00},
      // LibreOffice by the hot keys alone (its caret is not found in time, and a word typed over
      // unchecked there came out with the replacement added after it), by its GTK application id
      // and Writer's window class; still unmeasured where the user lets it correct live.
      {"org.libreoffice", 0x18},
      {"libreoffice-writer", 0x18},
      // An id no row names, and ids that differ only in case from a row's: the same applications,
      // as the clipboard's deny list takes them (a window of the class "Keepassxc" is excluded).
      {"org.example.Unknown", 0x08},
      {"FIREFOX", 0x00},
      {"Keepassxc", 0x01},
      {"XTERM", 0x02},
  };
  for (const Row& row : rows) EXPECT_EQ(table.policy(std::string(row.app)).rawValue, row.policy) << row.app;
  EXPECT_EQ(ProfileTable::shippedDefaults().front().bundleID, "com.apple.TextEdit");
}

TEST(AppProfile, JSONFormUsesTheRawPolicy) {
  const nlohmann::json j = AppProfile{"org.gnome.gedit", AppPolicyBits(0xA0)};
  EXPECT_EQ(j.dump(), R"({"bundleID":"org.gnome.gedit","policy":160})");
  EXPECT_EQ(j.get<AppProfile>(), (AppProfile{"org.gnome.gedit", AppPolicyBits(0xA0)}));
  EXPECT_THROW(nlohmann::json::parse(R"({"bundleID":"x","policy":300})").get<AppProfile>(), nlohmann::json::exception);
  EXPECT_THROW(nlohmann::json::parse(R"({"bundleID":"x","policy":"2"})").get<AppProfile>(), nlohmann::json::exception);
}

TEST(FileProfileStore, LoadsWhatItSavesAndReportsBadFiles) {
  const TempFolder dir("morvelt-profiles-");
  FileProfileStore store(dir.path() / "profiles.json");
  ASSERT_TRUE(store.load().ok());
  EXPECT_TRUE(store.load()->empty()) << "a missing file is no overrides";

  const std::vector<AppProfile> profiles = {{"b.app", AppPolicyBits(0x41)}, {"a.app", AppPolicyBits(0xFF)}};
  ASSERT_TRUE(store.save(profiles).ok());
  EXPECT_EQ(*store.load(), profiles);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "profiles.json.tmp"));
  const std::string text = morvelt::testing::fileText(store.url());
  EXPECT_LT(text.find("\"bundleID\""), text.find("\"policy\"")) << text;

  struct Row {
    const char* content;
    bool ok;
  };
  const Row rows[] = {{"", true}, {"[]", true}, {R"([{"bundleID":"x","policy":300}])", false}, {"{", false}};
  for (const Row& row : rows) {
    std::ofstream(store.url(), std::ios::trunc) << row.content;
    const auto loaded = store.load();
    EXPECT_EQ(loaded.ok(), row.ok) << row.content;
    if (loaded.ok()) {
      EXPECT_TRUE(loaded->empty()) << row.content;
    }
  }
}

TEST(FileProfileStore, StandardPlaceIsAFolderNamedAfterTheApplication) {
  const TempFolder dir("morvelt-profiles-");
  ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
  auto store = FileProfileStore::standard("com.morvelt.app");
  ASSERT_TRUE(store.ok());
  EXPECT_EQ(store->url(), dir.path() / "com.morvelt.app" / "profiles.json");
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "com.morvelt.app"));
  EXPECT_FALSE(FileProfileStore::standard("../elsewhere").ok());
  EXPECT_FALSE(FileProfileStore::standard("").ok());
  ::unsetenv("XDG_DATA_HOME");
}
