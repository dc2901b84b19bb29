#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "LayoutCore/InputSourceID.h"
#include "LayoutCore/KeyStroke.h"
#include "LayoutCore/LanguageTag.h"
#include "LayoutCore/LayoutTable.h"
#include "LayoutCore/Transposer.h"
#include "support/TinyLayout.h"

using namespace morvelt::layout;

namespace {
using morvelt::testing::tinyTable;

// Six keys of a tiny US and Ukrainian pair: g h b d s n.
const std::vector<std::pair<std::uint16_t, const char*>> kUS{{5, "g"}, {4, "h"}, {11, "b"},
                                                             {2, "d"}, {1, "s"}, {45, "n"}};
const std::vector<std::pair<std::uint16_t, const char*>> kUA{{5, "п"}, {4, "р"}, {11, "и"},
                                                             {2, "в"}, {1, "і"}, {45, "т"}};
}  // namespace

TEST(InputSourceID, LanguagesAndKnownIdentifiers) {
  EXPECT_EQ(InputSourceID::language("com.apple.keylayout.Ukrainian-PC"), LanguageTag::uk);
  EXPECT_EQ(InputSourceID::language("com.apple.keylayout.RussianWin"), LanguageTag::ru);
  EXPECT_EQ(InputSourceID::language("com.apple.keylayout.ABC"), LanguageTag::en);
  EXPECT_EQ(InputSourceID::language("com.apple.keylayout.Byelorussian"), std::nullopt);
  EXPECT_EQ(InputSourceID::language("com.apple.keylayout.us"), std::nullopt);
  EXPECT_EQ(InputSourceID::known().size(), 9u);
  EXPECT_TRUE(InputSourceID::known().contains("com.apple.keylayout.Byelorussian"));
  EXPECT_TRUE(InputSourceID::preferredBefore("com.apple.keylayout.RussianWin", "com.apple.keylayout.Ukrainian-PC"));
  EXPECT_TRUE(InputSourceID::preferredBefore("x.a", "x.b"));
  EXPECT_EQ(InputSourceID::preferenceRank("org.example.other"), 8);
}

TEST(LanguageTag, RawValuesAndJson) {
  EXPECT_EQ(languageTag("uk"), LanguageTag::uk);
  EXPECT_EQ(languageTag("UK"), std::nullopt);
  EXPECT_EQ(nlohmann::json(LanguageTag::ru).dump(), "\"ru\"");
  EXPECT_THROW((void)nlohmann::json("de").get<LanguageTag>(), nlohmann::json::exception);
  EXPECT_EQ((std::vector<LanguageTag>(allLanguageTags.begin(), allLanguageTags.end())),
            (std::vector<LanguageTag>{LanguageTag::uk, LanguageTag::ru, LanguageTag::en}));
}

TEST(KeyStroke, ShiftCapsAndJson) {
  EXPECT_FALSE((KeyStroke{0, 4}).isShifted());
  EXPECT_TRUE((KeyStroke{0, 6}).isShifted());
  EXPECT_EQ((KeyStroke{0x26, 2}).lookupKey(), 0x2602u);
  const KeyStroke k = nlohmann::json::parse(R"({"keyCode":38,"modState":2})").get<KeyStroke>();
  EXPECT_EQ(k, (KeyStroke{38, 2}));
  EXPECT_THROW((void)nlohmann::json::parse(R"({"keyCode":38})").get<KeyStroke>(), nlohmann::json::exception);
}

TEST(Transposer, ConvertsKeysBetweenLayouts) {
  const auto us = tinyTable("com.apple.keylayout.US", kUS);
  const auto ua = tinyTable("com.apple.keylayout.Ukrainian-PC", kUA);
  EXPECT_EQ(Transposer::transpose("ghbdsn", us, ua), "привіт");
  EXPECT_EQ(Transposer::keySequence("", us), std::vector<KeyStroke>{});
  EXPECT_EQ(Transposer::render({}, us), "");
  EXPECT_EQ(Transposer::keySequence("ghx", us), std::nullopt);
  const std::vector<KeyStroke> keys{{5, 0}, {5, 8}};
  EXPECT_EQ(Transposer::render(keys, us), std::nullopt);
  EXPECT_EQ(us.character({5, 8}), std::nullopt);
  EXPECT_EQ(us.description(), "LayoutTable(com.apple.keylayout.US, kbd 40, 6 keys)");
}

TEST(LayoutTable, EqualityCoversKeyMapsAndSurvivesCopies) {
  const auto a = tinyTable("com.apple.keylayout.US", kUS);
  auto changed = kUS;
  changed[0].second = "G";
  const auto b = tinyTable("com.apple.keylayout.US", changed);
  EXPECT_NE(a, b);
  LayoutTable copy = a;
  EXPECT_EQ(copy, a);
  EXPECT_EQ(copy.character({5, 0}), "g");
}
