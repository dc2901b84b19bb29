// The GNOME desktop's keybinding settings as chords: the accelerator strings, and the settings
// read through GSettings from schemas and values of the test's own.

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <vector>

#include "Platform/Linux/Desktop/GnomeAccelerator.h"
#include "Platform/Linux/Desktop/GnomeShortcutSource.h"
#include "support/Process.h"
#include "support/TempFolder.h"

namespace morvelt {
void PrintTo(const SystemShortcut& s, std::ostream* out);
void PrintTo(const SystemShortcut& s, std::ostream* out) {
  *out << "{" << s.keyCode << ", 0x" << std::hex << s.carbonModifiers << std::dec << ", " << s.enabled << ", \""
       << s.name << "\"}";
}
}  // namespace morvelt

namespace morvelt::linux_desktop {
namespace {

constexpr std::uint32_t kCommand = 0x100;
constexpr std::uint32_t kShift = 0x200;
constexpr std::uint32_t kOption = 0x800;
constexpr std::uint32_t kControl = 0x1000;

TEST(GnomeAccelerator, ReadsTheDesktopsAcceleratorStrings) {
  struct Row {
    const char* text;
    std::optional<GnomeAccelerator> chord;
  };
  const Row rows[] = {
      {"<Super>Left", GnomeAccelerator{123, kCommand}},
      {"<Primary><Alt>t", GnomeAccelerator{17, kControl | kOption}},
      {"<Control><Alt>Delete", GnomeAccelerator{117, kControl | kOption}},
      {"<Ctrl><Shift>Escape", GnomeAccelerator{53, kControl | kShift}},
      {"<Shift><Super>s", GnomeAccelerator{1, kShift | kCommand}},
      {"<Super>S", GnomeAccelerator{1, kCommand}},  // letters in either case
      {"<Alt>F4", GnomeAccelerator{118, kOption}},
      {"<Mod4>space", GnomeAccelerator{49, kCommand}},
      {"<super><shift>Page_Down", GnomeAccelerator{121, kCommand | kShift}},
      {"<Super>Above_Tab", GnomeAccelerator{50, kCommand}},
      {"<Alt>ISO_Left_Tab", GnomeAccelerator{48, kOption | kShift}},  // Shift+Tab
      {"<Super>1", GnomeAccelerator{18, kCommand}},
      {"<Control><Alt>bracketright", GnomeAccelerator{30, kControl | kOption}},
      {"F11", GnomeAccelerator{103, 0}},
      {"", std::nullopt},
      {"disabled", std::nullopt},
      {"XF86AudioMute", std::nullopt},  // no key position the program knows
      {"<Super>Print", std::nullopt},
      {"<Hyper>a", std::nullopt},  // a modifier the program does not map
      {"<Super", std::nullopt},
      {"<Super>", std::nullopt},
  };
  for (const Row& row : rows) EXPECT_EQ(GnomeAccelerator::parse(row.text), row.chord) << row.text;
}

// A compiled schema folder and a key file of values, as a GNOME desktop would have them.
class GnomeSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    write(folder.path() / "schemas" / "test.gschema.xml", R"(<schemalist>
  <schema id="org.gnome.desktop.wm.keybindings" path="/org/gnome/desktop/wm/keybindings/">
    <key name="switch-windows" type="as"><default>['&lt;Alt&gt;Tab']</default>
      <summary>Switch windows</summary></key>
    <key name="close" type="as"><default>['&lt;Alt&gt;F4']</default><summary>Close window</summary></key>
    <key name="show-desktop" type="as"><default>[]</default></key>
    <key name="num-workspaces" type="i"><default>4</default></key>
  </schema>
  <schema id="org.gnome.settings-daemon.plugins.media-keys" path="/org/gnome/settings-daemon/plugins/media-keys/">
    <key name="screensaver" type="as"><default>['&lt;Super&gt;l']</default><summary>Lock screen</summary></key>
    <key name="home" type="s"><default>''</default><summary>Home folder</summary></key>
    <key name="custom-keybindings" type="as"><default>[]</default></key>
  </schema>
  <schema id="org.gnome.settings-daemon.plugins.media-keys.custom-keybinding">
    <key name="name" type="s"><default>''</default></key>
    <key name="binding" type="s"><default>''</default></key>
    <key name="command" type="s"><default>''</default></key>
  </schema>
</schemalist>
)");
    const auto compiled = testing::runProgram("/usr/bin/glib-compile-schemas", {(folder.path() / "schemas").string()});
    ASSERT_EQ(compiled.exitStatus, 0) << compiled.errors;
  }

  static void write(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }

  GnomeShortcutSource source(bool withValues) {
    GnomeShortcutSource::Options options;
    options.schemaDirectory = folder.path() / "schemas";
    options.keyfile = folder.path() / (withValues ? "values.ini" : "empty.ini");
    return GnomeShortcutSource(options);
  }

  testing::TempFolder folder;
};

TEST_F(GnomeSettings, TheDefaultsWhenTheUserChangedNothing) {
  EXPECT_EQ(source(false).shortcuts(), (std::vector<SystemShortcut>{
                                           {118, kOption, true, "Close window"},
                                           {48, kOption, true, "Switch windows"},
                                           {37, kCommand, true, "Lock screen"},
                                       }));
}

TEST_F(GnomeSettings, TheUsersBindingsAndOwnShortcuts) {
  write(folder.path() / "values.ini", R"([org/gnome/desktop/wm/keybindings]
switch-windows=['<Super>Tab', '<Alt>Tab']
close=['disabled']

[org/gnome/settings-daemon/plugins/media-keys]
home='<Super>e'
custom-keybindings=['/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0/', 'not-a-path']

[org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0]
name='Terminal'
binding='<Primary><Alt>k'
command='xterm'
)");
  EXPECT_EQ(source(true).shortcuts(), (std::vector<SystemShortcut>{
                                          {48, kCommand, true, "Switch windows"},
                                          {48, kOption, true, "Switch windows"},
                                          {14, kCommand, true, "Home folder"},
                                          {37, kCommand, true, "Lock screen"},
                                          {40, kControl | kOption, true, "Terminal"},
                                      }));
}

TEST_F(GnomeSettings, ADesktopWithoutTheseSettingsHasNoShortcuts) {
  GnomeShortcutSource::Options options;
  options.schemaDirectory = folder.path() / "nowhere";
  options.keyfile = folder.path() / "values.ini";
  EXPECT_TRUE(GnomeShortcutSource(options).shortcuts().empty());
}

}  // namespace
}  // namespace morvelt::linux_desktop
