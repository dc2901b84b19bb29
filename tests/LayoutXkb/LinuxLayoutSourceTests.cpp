#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

#include "LayoutCore/KeyLayoutDecoder.h"
#include "LayoutCore/LayoutResolver.h"
#include "LayoutXkb/KeyboardConfiguration.h"
#include "LayoutXkb/LinuxLayoutSource.h"
#include "LayoutXkb/XkbLayoutDecoder.h"

using namespace morvelt;
using namespace morvelt::keyboard;
using namespace morvelt::xkb;

namespace {
const std::filesystem::path kFixture = std::filesystem::path(MORVELT_TEST_FIXTURES) / "keyboard" / "default-keyboard";
}

TEST(KeyboardConfiguration, ReadsRulesNamesAndTheKeyboardFile) {
  using namespace std::string_view_literals;
  const auto fromServer =
      KeyboardConfiguration::fromRulesNames("evdev\0pc105\0us,ua,ru\0,winkeys,\0grp:alt_shift_toggle\0"sv);
  const KeyboardConfiguration expected{
      "evdev", "pc105", {{"us", ""}, {"ua", "winkeys"}, {"ru", ""}}, "grp:alt_shift_toggle"};
  EXPECT_EQ(fromServer, expected);
  EXPECT_EQ(KeyboardConfiguration::fromRulesNames("evdev\0\0us\0\0\0"sv).model, "pc105");

  const struct {
    const char* text;
    std::vector<XkbLayoutName> layouts;
    const char* model;
  } files[] = {
      {"XKBMODEL=\"pc104\"\nXKBLAYOUT=\"us,ua\"\nXKBVARIANT=\",winkeys\"\n", {{"us", ""}, {"ua", "winkeys"}}, "pc104"},
      {"export XKBLAYOUT='ru' # comment\nXKBVARIANT=phonetic\n", {{"ru", "phonetic"}}, "pc105"},
      {"# XKBLAYOUT=\"de\"\nXKBLAYOUT=\"us,,ru\"\n", {{"us", ""}, {"ru", ""}}, "pc105"},
      {"", {{"us", ""}}, "pc105"},  // nothing configured: the XKB default
  };
  for (const auto& file : files) {
    const auto c = KeyboardConfiguration::fromDefaultKeyboard(file.text);
    EXPECT_EQ(c.layouts, file.layouts) << file.text;
    EXPECT_EQ(c.model, file.model) << file.text;
  }
}

TEST(KeyboardConfiguration, OneIdentifierNeverNamesTwoGroups) {
  const std::vector<XkbLayoutName> groups{{"us", ""}, {"ua", ""}, {"ua", "winkeys"},
                                          {"us", ""}, {"de", ""}, {"de", ""}};
  EXPECT_EQ(groupInputSourceIDs(groups),
            (std::vector<std::string>{"com.apple.keylayout.US", "com.apple.keylayout.Ukrainian-PC", "xkb:ua(winkeys)",
                                      "xkb:us", "xkb:de", "xkb:de#6"}));
}

TEST(LinuxLayoutSource, LayoutsGoByTheDesktopsOwnNamesInTheInterfacesLanguage) {
  LinuxLayoutSource source({.display = "", .keyboardConfiguration = kFixture});
  setenv("LANGUAGE", "uk", 1);
  ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
  const auto layouts = source.installedKeyboardLayouts();
  unsetenv("LANGUAGE");
  std::setlocale(LC_ALL, "C");
  ASSERT_EQ(layouts.size(), 3u);
  if (layouts[0].localizedName == "English (US)") GTEST_SKIP() << "xkeyboard-config has no Ukrainian catalog here";
  EXPECT_EQ(layouts[0].localizedName, "Англійська (США)");
  EXPECT_EQ(layouts[1].localizedName, "Українська (Windows)");
  EXPECT_EQ(layouts[2].localizedName, "Російська");
  for (const auto& layout : layouts) EXPECT_EQ(layout.localizedName.find("com.apple"), std::string::npos);
}

TEST(LinuxLayoutSource, WithoutADisplayReadsTheKeyboardFile) {
  LinuxLayoutSource source({.display = "", .keyboardConfiguration = kFixture});
  EXPECT_FALSE(source.readsDisplay());
  const auto layouts = source.installedKeyboardLayouts();
  ASSERT_EQ(layouts.size(), 3u);
  const char* ids[] = {"com.apple.keylayout.US", "com.apple.keylayout.Ukrainian-PC", "com.apple.keylayout.RussianWin"};
  const char* names[] = {"English (US)", "Ukrainian (Windows)", "Russian"};
  const char* layoutTexts[] = {"us", "ua(winkeys)", "ru"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(layouts[i].sourceID, ids[i]);
    EXPECT_EQ(layouts[i].localizedName, names[i]);
    EXPECT_TRUE(layouts[i].isEnabled);
    EXPECT_EQ(layouts[i].isASCIICapable, i == 0);
    const auto table = layout::KeyLayoutDecoder::decode(layouts[i].keyLayoutData, ids[i], ansiKeyboardType);
    ASSERT_TRUE(table.ok());
    EXPECT_EQ(*table, *decodeLayout(*XkbLayoutName::parse(layoutTexts[i]), ids[i], "pc104")) << ids[i];
  }
  EXPECT_EQ(source.currentKeyboardLayoutSourceID(), "com.apple.keylayout.US");
  EXPECT_EQ(source.currentKeyboardType(), ansiKeyboardType);  // pc104
  EXPECT_EQ(layout::LayoutResolver::resolve(source).size(), 3u);

  LinuxLayoutSource missing({.display = "", .keyboardConfiguration = "/nonexistent/keyboard"});
  ASSERT_EQ(missing.installedKeyboardLayouts().size(), 1u);
  EXPECT_EQ(missing.currentKeyboardLayoutSourceID(), "com.apple.keylayout.US");
}
