/*
 * Follows a layout text such as ua(winkeys) through parsing, its input source identifier and the
 * decoded table that maps keystrokes to characters and back. Most tests take their tables from one
 * cache that decodes a layout on first use. With them they check single keys, whole words carried
 * from one layout to another, and the choice of key when two type the same character. The last
 * tests compare groups of a shared keymap with layouts decoded alone, and expect failures as
 * returned values.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "LayoutCore/InputSourceID.h"
#include "LayoutCore/KeyLayoutDecoder.h"
#include "LayoutCore/Transposer.h"
#include "LayoutXkb/XkbLayoutDecoder.h"

using namespace morvelt;
using namespace morvelt::keyboard;
using namespace morvelt::xkb;
using layout::KeyStroke;
using layout::LayoutTable;

namespace {

// The returned reference stays good while other layouts are added, because std::map does not move
// its nodes, so a test may hold two tables at once. The text must be one that parses, since the
// result is dereferenced unchecked. A layout that fails to decode is reported on the first request
// and cached as an empty table.
const LayoutTable& table(std::string_view layoutText) {
  static std::map<std::string, LayoutTable, std::less<>> cache;
  if (const auto it = cache.find(layoutText); it != cache.end()) return it->second;
  auto decoded = decodeLayout(*XkbLayoutName::parse(layoutText));
  EXPECT_TRUE(decoded.ok()) << layoutText;
  return cache.emplace(std::string(layoutText), decoded.ok() ? *decoded : LayoutTable{}).first->second;
}

// Key codes as the tables use them. The second number of a stroke is the modifier state, where 2
// is Shift.
constexpr std::uint16_t kS = 1, kQuote = 39, kRightBracket = 30, kBackslash = 42, kBackquote = 50;

}  // namespace

TEST(XkbLayoutName, MapsLayoutsToIdentifiers) {
  const struct {
    const char* layout;
    const char* sourceID;
  } rows[] = {
      {"us", "com.apple.keylayout.US"},
      {"us(mac)", "com.apple.keylayout.ABC"},
      {"ua", "com.apple.keylayout.Ukrainian-PC"},
      {"ua(winkeys)", "com.apple.keylayout.Ukrainian-PC"},
      {"ua(macOS)", "com.apple.keylayout.Ukrainian"},
      {"ua(legacy)", "com.apple.keylayout.Ukrainian"},
      {"ua(phonetic)", "com.apple.keylayout.Ukrainian-QWERTY"},
      {"ru", "com.apple.keylayout.RussianWin"},
      {"ru(mac)", "com.apple.keylayout.Russian"},
      {"ru(phonetic)", "com.apple.keylayout.Russian-Phonetic"},
      {"by", "com.apple.keylayout.Byelorussian"},
      {"us(intl)", "xkb:us(intl)"},
      {"ua(macos)", "xkb:ua(macos)"},  // variants are case-sensitive
      {"de", "xkb:de"},
  };
  for (const auto& row : rows) {
    const auto name = XkbLayoutName::parse(row.layout);
    ASSERT_TRUE(name) << row.layout;
    // Parsing must lose nothing, so text() has to give the input back. The identifier can lose
    // something: ua and ua(winkeys) share one, while a layout with no identifier of its own gets
    // xkb: and its text.
    EXPECT_EQ(name->text(), row.layout);
    EXPECT_EQ(inputSourceID(*name), row.sourceID) << row.layout;
  }
  // Rejected in turn: no text, an unclosed variant, an empty variant, no layout, a space in the
  // variant, a space in the layout, and text after the closing parenthesis.
  for (const char* bad : {"", "ua(", "ua()", "(winkeys)", "ua(win keys)", "u a", "ua(winkeys)x"}) {
    EXPECT_EQ(XkbLayoutName::parse(bad), std::nullopt) << bad;
  }
}

TEST(XkbLayoutName, EveryKnownIdentifierHasALayoutThatMapsBack) {
  for (const std::string& id : layout::InputSourceID::known()) {
    const auto name = xkbLayoutName(id);
    ASSERT_TRUE(name) << id;
    // The round trip holds from identifier to layout and back, not the other way: ua(winkeys)
    // gives Ukrainian-PC, which gives plain ua.
    EXPECT_EQ(inputSourceID(*name), id);
  }
  EXPECT_EQ(xkbLayoutName("com.apple.keylayout.Ukrainian-PC"), (XkbLayoutName{"ua", ""}));
  EXPECT_EQ(xkbLayoutName("xkb:de(neo)"), (XkbLayoutName{"de", "neo"}));
  EXPECT_EQ(xkbLayoutName("xkb:"), std::nullopt);
  // An identifier outside the known ones gives no name, even though a de layout exists.
  EXPECT_EQ(xkbLayoutName("com.apple.keylayout.German"), std::nullopt);
  EXPECT_EQ(keyboardTypeForModel("pc104"), ansiKeyboardType);
  EXPECT_EQ(keyboardTypeForModel("pc105"), isoKeyboardType);
}

TEST(XkbLayoutDecoder, WordsTypedInTheWrongLayout) {
  const struct {
    const char* from;
    const char* to;
    const char* typed;
    const char* meant;
  } rows[] = {
      {"us", "ua", "ghbdsn", "привіт"},           {"us", "ua(winkeys)", "ghbdsn", "привіт"},
      {"us", "ru", "ghbdsn", "привыт"},           {"us", "ru", "ghbdtn", "привет"},
      {"us", "ua", "Ghbdsn", "Привіт"},           {"ua", "us", "руддщ", "hello"},
      {"us(mac)", "ru(mac)", "ghbdtn", "привет"}, {"us", "ru(phonetic)", "priwet", "привет"},
      {"us", "ua(phonetic)", "prywit", "привіт"}, {"us", "ua", "'rjyjvsrf", "єкономіка"},
      {"us", "ru", "'rjyjvbrf", "экономика"},
  };
  for (const auto& row : rows) {
    // The keys stay and the layout changes. Key 1 types s in us, і in ua and ы in ru, so "ghbdsn"
    // reads "привіт" in one and "привыт" in the other; Russian "привет" needs "ghbdtn".
    EXPECT_EQ(layout::Transposer::transpose(row.typed, table(row.from), table(row.to)), std::string(row.meant))
        << row.from << " -> " << row.to << ": " << row.typed;
  }
}

TEST(XkbLayoutDecoder, UkrainianAndRussianDifferOnFiveKeys) {
  const struct {
    std::uint16_t key;
    std::uint8_t state;
    const char* ua;
    const char* uaWinkeys;
    const char* ru;
  } rows[] = {
      {kS, 0, "і", "і", "ы"},
      {kQuote, 0, "є", "є", "э"},
      {kRightBracket, 0, "ї", "ї", "ъ"},
      {kBackslash, 0, "ґ", "ґ", "\\"},
      {kBackslash, 2, "Ґ", "Ґ", "/"},
      {kBackquote, 0, "'", "'", "ё"},
      {kBackquote, 2, "\u02BC", "~", "Ё"},
  };
  for (const auto& row : rows) {
    const KeyStroke stroke{row.key, row.state};
    // The state is an eight-bit integer, which a stream would print as a character, hence the int
    // conversion in the message.
    EXPECT_EQ(table("ua").character(stroke), row.ua) << row.key << "/" << int(row.state);
    EXPECT_EQ(table("ua(winkeys)").character(stroke), row.uaWinkeys) << row.key << "/" << int(row.state);
    EXPECT_EQ(table("ru").character(stroke), row.ru) << row.key << "/" << int(row.state);
  }
}

TEST(XkbLayoutDecoder, CapsLockAndShift) {
  const struct {
    const char* layout;
    std::uint16_t key;
    const char* states[4];  // 0, 2, 4, 6
  } rows[] = {
      {"ua", 0, {"ф", "Ф", "Ф", "ф"}},  {"ua", 18, {"1", "!", "1", "!"}},           {"us", 0, {"a", "A", "A", "a"}},
      {"us", 50, {"`", "~", "`", "~"}}, {"ru(phonetic)", 20, {"3", "ё", "3", "Ё"}},
  };
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < 4; ++i) {
      // The states run none, Shift, Caps Lock, both. Caps Lock acts on letters, so "1" stays "1"
      // and both together give "a" again. Key 20 of ru(phonetic) mixes the two kinds: Caps Lock
      // alone leaves "3", Shift gives "ё", and both give "Ё".
      const auto state = layout::KeyLayoutDecoder::forwardStates[i];
      EXPECT_EQ(table(row.layout).character({row.key, state}), row.states[i])
          << row.layout << " key " << row.key << " state " << int(state);
    }
  }
}

TEST(XkbLayoutDecoder, DeadKeysDecodeToTheirSpacingCharacters) {
  // us(intl): ` and ' are dead grave and dead acute, Shift gives dead tilde, dead diaeresis
  // and (on 6) dead circumflex.
  const LayoutTable& intl = table("us(intl)");
  EXPECT_EQ(intl.character({50, 0}), "`");
  EXPECT_EQ(intl.character({50, 2}), "~");
  // The stand-alone accents are U+00B4 and U+00A8, not the ASCII apostrophe and quotation mark
  // that the same key types in plain us.
  EXPECT_EQ(intl.character({39, 0}), "\u00B4");
  EXPECT_EQ(intl.character({39, 2}), "\u00A8");
  EXPECT_EQ(intl.character({22, 2}), "^");
  // Dead keys are in the reverse table as well, so such a character can be traced back to its key.
  EXPECT_EQ(intl.stroke("\u00B4"), (KeyStroke{39, 0}));
  EXPECT_EQ(intl.stroke("^"), (KeyStroke{22, 2}));
}

TEST(XkbLayoutDecoder, ReverseTablePrefersUnshiftedKeys) {
  EXPECT_EQ(table("ru").stroke("Ё"), (KeyStroke{kBackquote, 2}));
  EXPECT_EQ(table("us").stroke("~"), (KeyStroke{kBackquote, 2}));
  for (const std::string_view id : {"us", "ua", "ru"}) {
    for (const auto& [character, stroke] : table(id).reverseMap()) {
      // A state of at most 2 rules out Caps Lock. In us, "A" comes from Shift and from Caps Lock
      // alike, and the reverse table may name only the Shift stroke. The next check makes sure the
      // stroke really types its character.
      EXPECT_LE(stroke.modState, 2) << id << " " << character;
      EXPECT_EQ(table(id).character(stroke), character) << id;
    }
  }
}

TEST(XkbLayoutDecoder, ACharacterOfTwoKeysResolvesToTheKeyATypistUses) {
  // Every character that two keystrokes type (unshifted or shifted) in a modelled layout, and
  // the one the reverse table gives: a key of the main block before the extra ISO key, fewer
  // modifiers before more. The US layout repeats "<" and ">" on the ISO key, which types "/"
  // in the Ukrainian and Russian layouts: resolved to it, every capital Б and Ю typed on US
  // keys read back wrong.
  constexpr std::uint16_t kComma = 43, kPeriod = 47, kSlash = 44;
  using Expected = std::map<std::string, KeyStroke, std::less<>>;
  const struct {
    const char* layout;
    Expected shared;
  } rows[] = {
      {"us", {{"<", {kComma, 2}}, {">", {kPeriod, 2}}}},
      {"us(mac)", {}},
      {"ua", {}},
      {"ua(winkeys)", {}},
      {"ua(unicode)", {}},
      {"ua(macOS)", {{"/", {kSlash, 0}}}},
      {"ua(legacy)", {{"/", {kSlash, 0}}}},
      {"ua(phonetic)", {{"/", {kSlash, 0}}}},
      {"ru", {{"/", {kBackslash, 2}}}},
      {"ru(winkeys)", {{"/", {kBackslash, 2}}}},
      {"ru(mac)", {}},
      {"ru(phonetic)", {}},
  };
  for (const auto& row : rows) {
    const LayoutTable& t = table(row.layout);
    std::map<std::string, int, std::less<>> keysOf;
    for (const std::uint8_t state : layout::KeyLayoutDecoder::reverseStates) {
      for (const std::uint16_t code : layout::KeyLayoutDecoder::keyCodes) {
        // Counts how many strokes type a character, leaving out those for which the reverse table
        // has no stroke.
        if (const auto text = t.character({code, state}); text && t.stroke(*text)) ++keysOf[std::string(*text)];
      }
    }
    Expected shared;
    for (const auto& [character, count] : keysOf) {
      if (count > 1) shared.emplace(character, *t.stroke(character));
    }
    // Comparing whole maps catches a duplicate that is not listed as well as a listed one that
    // resolves to another key. An empty row therefore states that no character of that layout has
    // two strokes.
    EXPECT_EQ(shared, row.shared) << row.layout;
  }

  // Capital Б and Ю typed on US keys come back in both Cyrillic layouts.
  const LayoutTable& us = table("us");
  // Traced: "<" is Shift with the comma key, which types Б in ua, and the plain comma types б, so
  // "<f,wz" becomes "Бабця". Had "<" resolved to the ISO key, the word would start with "/".
  EXPECT_EQ(layout::Transposer::transpose("<f,wz", us, table("ua")), "Бабця");
  EXPECT_EQ(layout::Transposer::transpose("<jkmijq", us, table("ru")), "Большой");
  EXPECT_EQ(layout::Transposer::transpose(">yscnm", us, table("ua(winkeys)")), "Юність");
  // Russian "/" is typed with Shift and the backslash key, on ANSI keyboards too.
  EXPECT_EQ(layout::Transposer::transpose("/", table("ru"), table("ua")), table("ua").character({kBackslash, 2}));
}

TEST(XkbLayoutDecoder, EveryModelledIdentifierDecodesItsLayout) {
  for (const std::string& id : layout::InputSourceID::known()) {
    const auto decoded = decodeInputSource(id);
    ASSERT_TRUE(decoded.ok()) << id << ": " << decoded.error().describe();
    EXPECT_EQ(decoded->sourceID(), id);
    EXPECT_EQ(decoded->keyboardType(), isoKeyboardType);
    // The full count also means no key is left blank, so a key that decodes to nothing shows up
    // here.
    EXPECT_EQ(decoded->forward().size(), 192u) << id;  // all 48 keys in all four states
    EXPECT_EQ(decoded->description(), "LayoutTable(" + id + ", kbd 41, 192 keys)");
  }
  EXPECT_EQ(decodeInputSource("com.apple.keylayout.US", "pc104")->keyboardType(), ansiKeyboardType);
}

TEST(XkbLayoutDecoder, GroupsOfOneKeymapDecodeLikeLayoutsAlone) {
  const std::vector<XkbLayoutName> names{{"us", ""}, {"ua", "winkeys"}, {"ru", ""}};
  auto keymap = XkbKeymap::compile(names);
  ASSERT_TRUE(keymap.ok()) << keymap.error().describe();
  ASSERT_EQ(keymap->groupCount(), 3u);
  EXPECT_EQ(keymap->groupName(1), "Ukrainian (Windows)");
  for (std::uint32_t group = 0; group < 3; ++group) {
    const std::string id = inputSourceID(names[group]);
    // table() decodes for the ISO keyboard type, so the group is decoded with the same type and
    // identifier. Groups count from zero, in the order of the names given to compile.
    EXPECT_EQ(decodeGroup(*keymap, group, id, isoKeyboardType), table(names[group].text())) << id;
  }
}

TEST(XkbLayoutDecoder, FailuresAreValues) {
  const auto unknown = decodeLayout(XkbLayoutName{"zz", ""});
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().kind, XkbKeymap::Failure::Kind::notCompiled);
  // Only the start of the message is fixed; whatever follows the layout's name is left open.
  EXPECT_TRUE(unknown.error().describe().starts_with("the XKB keymap did not compile: zz"))
      << unknown.error().describe();
  EXPECT_FALSE(decodeInputSource("org.example.layout").ok());
  EXPECT_FALSE(XkbKeymap::fromText("xkb_keymap { garbage").ok());
  // An empty list is a failure too, although libxkbcommon itself takes empty names as a request
  // for its default layout.
  EXPECT_FALSE(XkbKeymap::compile({}).ok());
}
