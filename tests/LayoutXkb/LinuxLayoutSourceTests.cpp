/*
 * Exercises keyboard configuration and layout lookup with no X server at hand. Rules-names bytes
 * and keyboard-file text are parsed into a configuration, its layouts become input source
 * identifiers, and a source built with an empty display serves the same layouts from a fixture
 * file. The keymap tests then compile us, ua(winkeys) and ru into one text, alter or strip its
 * group names, and pair it with agreeing, wrong or empty hints. The identifiers must come out the
 * same each time, because the keymap outranks the hint.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <regex>

#include <xkbcommon/xkbcommon.h>

#include "LayoutCore/KeyLayoutDecoder.h"
#include "LayoutCore/LayoutResolver.h"
#include "LayoutXkb/KeyboardConfiguration.h"
#include "LayoutXkb/KeymapGroups.h"
#include "LayoutXkb/LinuxLayoutSource.h"
#include "LayoutXkb/XkbLayoutDecoder.h"

using namespace morvelt;
using namespace morvelt::keyboard;
using namespace morvelt::xkb;

namespace {
const std::filesystem::path kFixture = std::filesystem::path(MORVELT_TEST_FIXTURES) / "keyboard" / "default-keyboard";

constexpr const char* kUS = "com.apple.keylayout.US";
constexpr const char* kUkrainianPC = "com.apple.keylayout.Ukrainian-PC";
constexpr const char* kRussianWin = "com.apple.keylayout.RussianWin";

// A keymap's text form, as the X server or xkbcomp give it.
std::string keymapText(const std::vector<XkbLayoutName>& layouts) {
  const auto keymap = XkbKeymap::compile(layouts);
  EXPECT_TRUE(keymap.ok());
  // EXPECT_TRUE records a failure and carries on, and ASSERT_TRUE cannot be used in a function
  // that returns a value, so this return is what keeps a failed compile from being dereferenced.
  if (!keymap) return {};
  // The caller owns this string and it comes from malloc, hence the copy into a std::string before
  // std::free rather than delete.
  char* text = xkb_keymap_get_as_string(keymap->get(), XKB_KEYMAP_FORMAT_TEXT_V1);
  std::string copy(text);
  std::free(text);
  return copy;
}

std::string withoutGroupNames(const std::string& keymap) {
  // The match starts at the line break and runs through the semicolon, so the whole name statement
  // goes while the symbols stay as the only evidence of what a group is. One digit is enough for
  // the group numbers used here.
  return std::regex_replace(keymap, std::regex(R"(\n\s*name\[Group\d\]="[^"]*";)"), "");
}

KeyboardConfiguration hinting(std::vector<XkbLayoutName> layouts) {
  KeyboardConfiguration c;
  c.layouts = std::move(layouts);
  return c;
}
}  // namespace

TEST(KeyboardConfiguration, ReadsRulesNamesAndTheKeyboardFile) {
  using namespace std::string_view_literals;
  // The sv suffix keeps the embedded NUL separators, where a plain C string would end after
  // "evdev". Variants pair with layouts by position: ",winkeys," leaves us and ru without one and
  // gives winkeys to ua.
  const auto fromServer =
      KeyboardConfiguration::fromRulesNames("evdev\0pc105\0us,ua,ru\0,winkeys,\0grp:alt_shift_toggle\0"sv);
  const KeyboardConfiguration expected{
      "evdev", "pc105", {{"us", ""}, {"ua", "winkeys"}, {"ru", ""}}, "grp:alt_shift_toggle"};
  EXPECT_EQ(fromServer, expected);
  EXPECT_EQ(KeyboardConfiguration::fromRulesNames("evdev\0\0us\0\0\0"sv).model, "pc105");

  // The rows cover double, single and no quotes, a leading export, a trailing comment and a
  // commented-out assignment. The empty entry in "us,,ru" is dropped instead of becoming a
  // nameless layout, and without XKBMODEL the model is pc105.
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
  // The first group to claim an identifier keeps it. ua(winkeys) maps to the same one as ua, so it
  // falls back to its xkb: form, as does the second us. For the second de even xkb:de is taken, so
  // its place in the list, 6, is added.
  EXPECT_EQ(groupInputSourceIDs(groups),
            (std::vector<std::string>{"com.apple.keylayout.US", "com.apple.keylayout.Ukrainian-PC", "xkb:ua(winkeys)",
                                      "xkb:us", "xkb:de", "xkb:de#6"}));
}

TEST(LinuxLayoutSource, LayoutsGoByTheDesktopsOwnNamesInTheInterfacesLanguage) {
  LinuxLayoutSource source({.display = "", .keyboardConfiguration = kFixture});
  // gettext ignores LANGUAGE while the locale is plain C, so both have to be set. They are
  // process-wide, and are put back right after the call so that later tests see English names
  // again.
  setenv("LANGUAGE", "uk", 1);
  ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
  const auto layouts = source.installedKeyboardLayouts();
  unsetenv("LANGUAGE");
  std::setlocale(LC_ALL, "C");
  ASSERT_EQ(layouts.size(), 3u);
  // An English name here means no translation was found on this machine, which says nothing about
  // the code under test, so the test is skipped.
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
    // The serialized bytes must decode to the same table that decodeLayout builds directly. The
    // fixture's pc104 model makes the keyboard type ANSI, so both sides of the comparison use it.
    const auto table = layout::KeyLayoutDecoder::decode(layouts[i].keyLayoutData, ids[i], ansiKeyboardType);
    ASSERT_TRUE(table.ok());
    EXPECT_EQ(*table, *decodeLayout(*XkbLayoutName::parse(layoutTexts[i]), ids[i], "pc104")) << ids[i];
  }
  EXPECT_EQ(source.currentKeyboardLayoutSourceID(), "com.apple.keylayout.US");
  EXPECT_EQ(source.currentKeyboardType(), ansiKeyboardType);  // pc104
  EXPECT_EQ(layout::LayoutResolver::resolve(source).size(), 3u);

  // A keyboard file that does not exist counts as nothing configured: one layout, us, which is
  // also the current one.
  LinuxLayoutSource missing({.display = "", .keyboardConfiguration = "/nonexistent/keyboard"});
  ASSERT_EQ(missing.installedKeyboardLayouts().size(), 1u);
  EXPECT_EQ(missing.currentKeyboardLayoutSourceID(), "com.apple.keylayout.US");
}

TEST(KeymapGroups, TheKeymapDecidesWhatTheRulesNamesOnlyHint) {
  const std::vector<XkbLayoutName> usUaRu{{"us", ""}, {"ua", "winkeys"}, {"ru", ""}};
  const std::string named = keymapText(usUaRu);
  // A keymap from another machine's XKB data: its own group names, or none at all.
  const std::string renamed = std::regex_replace(named, std::regex(R"(name\[Group(\d)\]=")"), "name[Group$1]=\"Old ");
  // The altered texts differ from the first in their name statements alone: "Ukrainian (Windows)"
  // becomes "Old Ukrainian (Windows)" in one and disappears in the other.
  const std::string nameless = withoutGroupNames(named);
  const std::vector<std::string> ids{kUS, kUkrainianPC, kRussianWin};
  const struct {
    const char* what;
    const std::string& keymap;
    std::vector<XkbLayoutName> hint;
  } rows[] = {
      {"the rules names agree", named, usUaRu},
      {"the server rewrote them to one layout", named, {{"us", ""}}},
      {"they name other layouts", named, {{"us", ""}, {"de", ""}, {"fr", ""}}},
      {"there are none", named, {}},
      {"group names the registry does not know", renamed, {{"us", ""}}},
      {"no group names", nameless, {{"us", ""}}},
      {"no group names, other rules names", nameless, {{"de", ""}, {"ua", ""}, {"ua", ""}}},
  };
  for (const auto& row : rows) {
    const auto keymap = XkbKeymap::fromText(row.keymap);
    ASSERT_TRUE(keymap.ok()) << row.what;
    // Identifiers are compared rather than names because ua and ua(winkeys) share one, so a row
    // passes whichever of the two variants is found.
    EXPECT_EQ(groupInputSourceIDs(keymapGroupLayouts(*keymap, hinting(row.hint))), ids) << row.what;
  }
  // Where the group names come from the desktop's own registry, the variants are exact.
  const auto keymap = XkbKeymap::fromText(named);
  EXPECT_EQ(keymapGroupLayouts(*keymap, hinting({{"us", ""}})), usUaRu);

  // A group neither its name nor its symbols tell is a layout of its own; without a name,
  // nothing contradicts the rules names.
  const auto german = XkbKeymap::fromText(withoutGroupNames(keymapText({{"us", ""}, {"de", ""}})));
  ASSERT_TRUE(german.ok());
  // With one hint entry nothing describes the second group, so it is named by its number counted
  // from one. A second entry, de, is enough to name it below.
  EXPECT_EQ(groupInputSourceIDs(keymapGroupLayouts(*german, hinting({{"us", ""}}))),
            (std::vector<std::string>{kUS, "xkb:group2"}));
  EXPECT_EQ(groupInputSourceIDs(keymapGroupLayouts(*german, hinting({{"us", ""}, {"de", ""}}))),
            (std::vector<std::string>{kUS, "xkb:de"}));

  // The installed layouts go by what the keymap's groups are.
  const auto installed = installedLayouts(*keymap, hinting({{"us", ""}}));
  ASSERT_EQ(installed.size(), 3u);
  EXPECT_EQ(installed[1].sourceID, kUkrainianPC);
  EXPECT_EQ(installed[1].localizedName, "Ukrainian (Windows)");
}
