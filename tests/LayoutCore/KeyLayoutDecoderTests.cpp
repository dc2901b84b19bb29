#include <gtest/gtest.h>

#include <map>

#include "LayoutCore/KeyLayoutDecoder.h"

using namespace morvelt::layout;

namespace {
// A layout given as (key code, state) -> text; every other key types nothing.
LayoutTable tableOf(std::map<std::pair<std::uint16_t, std::uint8_t>, std::string> keys) {
  return KeyLayoutDecoder::build("test.layout", 41,
                                 [&](std::uint16_t code, std::uint8_t state) -> std::optional<std::string> {
                                   const auto it = keys.find({code, state});
                                   if (it == keys.end()) return std::nullopt;
                                   return it->second;
                                 });
}
}  // namespace

TEST(KeyLayoutDecoder, TranslatesEachKeyInTheFourStatesInKeyOrder) {
  std::vector<std::pair<std::uint16_t, std::uint8_t>> asked;
  const LayoutTable table = KeyLayoutDecoder::build("x", 40, [&](std::uint16_t code, std::uint8_t state) {
    asked.emplace_back(code, state);
    return std::optional<std::string>("k");
  });
  ASSERT_EQ(asked.size(), 192u);
  EXPECT_EQ(asked[0], (std::pair<std::uint16_t, std::uint8_t>{50, 0}));
  EXPECT_EQ(asked[3], (std::pair<std::uint16_t, std::uint8_t>{50, 6}));
  EXPECT_EQ(asked[4], (std::pair<std::uint16_t, std::uint8_t>{18, 0}));
  EXPECT_EQ(asked.back(), (std::pair<std::uint16_t, std::uint8_t>{10, 6}));
  EXPECT_EQ(table.description(), "LayoutTable(x, kbd 40, 192 keys)");
  // One character typed by every key: the first key of the table in state 0 wins.
  EXPECT_EQ(table.stroke("k"), (KeyStroke{50, 0}));
}

TEST(KeyLayoutDecoder, ReverseTableRules) {
  const LayoutTable table = tableOf({
      {{18, 2}, "!"},  // shifted only
      {{0, 0}, "a"},
      {{0, 2}, "A"},
      {{0, 4}, "A"},
      {{0, 6}, "a"},
      {{12, 2}, "/"},
      {{44, 0}, "/"},  // unshifted beats shifted even when later in key order
      {{43, 2}, "<"},
      {{10, 0}, "<"},  // the main block beats the extra ISO key, whatever the shift
      {{10, 2}, ">"},
      {{47, 2}, ">"},
      {{12, 0}, "x"},
      {{13, 0}, "x"},             // within one state the earlier key wins
      {{14, 4}, "ß"},             // caps-lock states never enter the reverse table
      {{15, 0}, "ab"},            // two characters: forward only
      {{16, 0}, "e\u0301"},       // one character of two scalars
      {{17, 0}, ""},              // an empty translation is no entry
      {{999, 0}, "never asked"},  // not one of the 48 keys
  });
  const struct {
    const char* character;
    std::optional<KeyStroke> stroke;
  } rows[] = {
      {"!", KeyStroke{18, 2}}, {"a", KeyStroke{0, 0}},        {"A", KeyStroke{0, 2}},        {"/", KeyStroke{44, 0}},
      {"<", KeyStroke{43, 2}}, {">", KeyStroke{47, 2}},       {"x", KeyStroke{12, 0}},       {"ß", std::nullopt},
      {"ab", std::nullopt},    {"e\u0301", KeyStroke{16, 0}}, {"never asked", std::nullopt},
  };
  for (const auto& row : rows) EXPECT_EQ(table.stroke(row.character), row.stroke) << row.character;

  EXPECT_EQ(table.character({15, 0}), "ab");
  EXPECT_EQ(table.character({14, 4}), "ß");
  EXPECT_EQ(table.character({17, 0}), std::nullopt);
  EXPECT_EQ(table.character({18, 0}), std::nullopt);
  EXPECT_EQ(table.forward().size(), 16u);
  EXPECT_EQ(table.reverseMap().size(), 8u);
}
