/*
 * Checks the table that ties evdev codes, X keycodes and virtual key codes together. X keycodes
 * are evdev codes plus 8, while virtual key codes follow no such rule and need the table. Lookups
 * are tried in both directions, with numbers that have no key giving nullopt.
 */
#include <gtest/gtest.h>

#include <set>

#include "Platform/Keyboard/KeyCodes.h"

using namespace morvelt::keyboard;

TEST(KeyCodes, CharacterKeysMapByPosition) {
  // evdev code -> virtual key code for the 48 character keys and space.
  const struct {
    std::uint32_t evdev;
    std::uint16_t virtualKey;
  } rows[] = {
      {16, 0x0C}, {17, 0x0D}, {18, 0x0E}, {19, 0x0F}, {20, 0x11}, {21, 0x10}, {22, 0x20}, {23, 0x22}, {24, 0x1F},
      {25, 0x23}, {26, 0x21}, {27, 0x1E}, {43, 0x2A}, {30, 0x00}, {31, 0x01}, {32, 0x02}, {33, 0x03}, {34, 0x05},
      {35, 0x04}, {36, 0x26}, {37, 0x28}, {38, 0x25}, {39, 0x29}, {40, 0x27}, {44, 0x06}, {45, 0x07}, {46, 0x08},
      {47, 0x09}, {48, 0x0B}, {49, 0x2D}, {50, 0x2E}, {51, 0x2B}, {52, 0x2F}, {53, 0x2C}, {41, 0x32}, {86, 0x0A},
      {57, 0x31}, {2, 0x12},  {3, 0x13},  {4, 0x14},  {5, 0x15},  {6, 0x17},  {7, 0x16},  {8, 0x1A},  {9, 0x1C},
      {10, 0x19}, {11, 0x1D}, {12, 0x1B}, {13, 0x18},
  };
  // Both directions are checked for each row, so an entry that works one way alone is caught.
  for (const auto& row : rows) {
    EXPECT_EQ(virtualKeyCode(fromEvdev(row.evdev)), row.virtualKey) << "evdev " << row.evdev;
    EXPECT_EQ(xKeycode(row.virtualKey), fromEvdev(row.evdev)) << "virtual key " << row.virtualKey;
  }
}

TEST(KeyCodes, SameNumberIsADifferentKeyInEachVocabulary) {
  // X keycode 53 is evdev 45, which the table above pairs with 0x07.
  EXPECT_EQ(virtualKeyCode(XKeycode{53}), 0x07);   // X keycode 53 is X
  EXPECT_EQ(xKeycode(53), XKeycode{9});            // virtual key code 53 is Escape
  EXPECT_EQ(virtualKeyCode(XKeycode{105}), 0x3E);  // Right Control
  EXPECT_EQ(xKeycode(105), fromEvdev(183));        // F13
  EXPECT_EQ(virtualKeyCode(XKeycode{255}), std::nullopt);
  // A number far beyond the table must give no key, not an index past its end.
  EXPECT_EQ(virtualKeyCode(XKeycode{100000}), std::nullopt);
  EXPECT_EQ(xKeycode(0x7F), std::nullopt);
  EXPECT_EQ(xKeycode(0xFFFF), std::nullopt);
}

TEST(KeyCodes, TableIsOneToOne) {
  std::set<std::uint32_t> evdev;
  std::set<std::uint16_t> virtualKeys;
  for (const KeyPosition& key : keyPositions()) {
    // insert reports false for a value already present. A repeated code would make one direction
    // of the lookup ambiguous.
    EXPECT_TRUE(evdev.insert(key.evdevCode).second) << key.name;
    EXPECT_TRUE(virtualKeys.insert(key.virtualKeyCode).second) << key.name;
    EXPECT_EQ(virtualKeyCode(key.xKeycode()), key.virtualKeyCode) << key.name;
    EXPECT_EQ(xKeycode(key.virtualKeyCode), key.xKeycode()) << key.name;
  }
}
