/*
 * Translates between X keycodes and virtual key codes through one table of key positions. Two
 * index arrays, built from that table at compile time, hold row numbers, so a lookup in either
 * direction is an array read instead of a search. A key added to the table is picked up by both
 * directions, provided its codes fit the arrays.
 */
#include "Platform/Keyboard/KeyCodes.h"

#include <array>

namespace morvelt::keyboard {
namespace {

// evdev code -> virtual key code, by key position.
constexpr KeyPosition kPositions[] = {
    // character keys, number row
    {41, 0x32, "`"},
    {2, 0x12, "1"},
    {3, 0x13, "2"},
    {4, 0x14, "3"},
    {5, 0x15, "4"},
    {6, 0x17, "5"},
    {7, 0x16, "6"},
    {8, 0x1A, "7"},
    {9, 0x1C, "8"},
    {10, 0x19, "9"},
    {11, 0x1D, "0"},
    {12, 0x1B, "-"},
    {13, 0x18, "="},
    // upper row
    {16, 0x0C, "Q"},
    {17, 0x0D, "W"},
    {18, 0x0E, "E"},
    {19, 0x0F, "R"},
    {20, 0x11, "T"},
    {21, 0x10, "Y"},
    {22, 0x20, "U"},
    {23, 0x22, "I"},
    {24, 0x1F, "O"},
    {25, 0x23, "P"},
    {26, 0x21, "["},
    {27, 0x1E, "]"},
    {43, 0x2A, "\\"},
    // home row
    {30, 0x00, "A"},
    {31, 0x01, "S"},
    {32, 0x02, "D"},
    {33, 0x03, "F"},
    {34, 0x05, "G"},
    {35, 0x04, "H"},
    {36, 0x26, "J"},
    {37, 0x28, "K"},
    {38, 0x25, "L"},
    {39, 0x29, ";"},
    {40, 0x27, "'"},
    // lower row
    {44, 0x06, "Z"},
    {45, 0x07, "X"},
    {46, 0x08, "C"},
    {47, 0x09, "V"},
    {48, 0x0B, "B"},
    {49, 0x2D, "N"},
    {50, 0x2E, "M"},
    {51, 0x2B, ","},
    {52, 0x2F, "."},
    {53, 0x2C, "/"},
    // the extra key of ISO keyboards
    {86, 0x0A, "ISO <>"},
    // space, editing and caret keys
    {57, 0x31, "Space"},
    {28, 0x24, "Return"},
    {15, 0x30, "Tab"},
    {14, 0x33, "Backspace"},
    {1, 0x35, "Escape"},
    {111, 0x75, "Delete"},
    {110, 0x72, "Insert"},
    {102, 0x73, "Home"},
    {107, 0x77, "End"},
    {104, 0x74, "Page Up"},
    {109, 0x79, "Page Down"},
    {105, 0x7B, "Left"},
    {106, 0x7C, "Right"},
    {108, 0x7D, "Down"},
    {103, 0x7E, "Up"},
    // modifiers
    {125, 0x37, "Left Super"},
    {126, 0x36, "Right Super"},
    {42, 0x38, "Left Shift"},
    {54, 0x3C, "Right Shift"},
    {58, 0x39, "Caps Lock"},
    {56, 0x3A, "Left Alt"},
    {100, 0x3D, "Right Alt"},
    {29, 0x3B, "Left Control"},
    {97, 0x3E, "Right Control"},
    // function keys
    {59, 0x7A, "F1"},
    {60, 0x78, "F2"},
    {61, 0x63, "F3"},
    {62, 0x76, "F4"},
    {63, 0x60, "F5"},
    {64, 0x61, "F6"},
    {65, 0x62, "F7"},
    {66, 0x64, "F8"},
    {67, 0x65, "F9"},
    {68, 0x6D, "F10"},
    {87, 0x67, "F11"},
    {88, 0x6F, "F12"},
    {183, 0x69, "F13"},
    {184, 0x6B, "F14"},
    {185, 0x71, "F15"},
    {186, 0x6A, "F16"},
    {187, 0x40, "F17"},
    {188, 0x4F, "F18"},
    {189, 0x50, "F19"},
    {190, 0x5A, "F20"},
    // keypad
    {82, 0x52, "KP 0"},
    {79, 0x53, "KP 1"},
    {80, 0x54, "KP 2"},
    {81, 0x55, "KP 3"},
    {75, 0x56, "KP 4"},
    {76, 0x57, "KP 5"},
    {77, 0x58, "KP 6"},
    {71, 0x59, "KP 7"},
    {72, 0x5B, "KP 8"},
    {73, 0x5C, "KP 9"},
    {83, 0x41, "KP ."},
    {55, 0x43, "KP *"},
    {78, 0x45, "KP +"},
    {69, 0x47, "Num Lock"},
    {98, 0x4B, "KP /"},
    {96, 0x4C, "KP Enter"},
    {74, 0x4E, "KP -"},
    {117, 0x51, "KP ="},
    // media keys
    {115, 0x48, "Volume Up"},
    {114, 0x49, "Volume Down"},
    {113, 0x4A, "Mute"},
};

// Marks a code with no key. Zero cannot serve, since row 0 is a real key, and virtual key code 0
// is a real code (the A key).
constexpr std::size_t kNoEntry = 0xFFFF;

// Row numbers in kPositions, by code. The sizes leave room for the table's highest codes: evdev
// 190 gives X keycode 198, below 256, and virtual key code 0x7E is 126, below 128.
struct Indexes {
  std::array<std::uint16_t, 256> byXKeycode{};
  std::array<std::uint16_t, 128> byVirtualKey{};
};

// Both arrays are filled with the marker first, because their zero initialisation would send every
// unused code to row 0. Q, for example, is row 13 with evdev code 16, so byXKeycode[24] and
// byVirtualKey[0x0C] both become 13.
constexpr Indexes makeIndexes() {
  Indexes ix;
  ix.byXKeycode.fill(kNoEntry);
  ix.byVirtualKey.fill(kNoEntry);
  for (std::size_t i = 0; i < std::size(kPositions); ++i) {
    // The index is an X keycode, hence the offset. If two rows shared a code, the later one would
    // win.
    ix.byXKeycode[kPositions[i].evdevCode + evdevOffset] = static_cast<std::uint16_t>(i);
    ix.byVirtualKey[kPositions[i].virtualKeyCode] = static_cast<std::uint16_t>(i);
  }
  return ix;
}

// Being constexpr, it needs no set-up at run time, and a table code too large for its array stops
// the build.
constexpr Indexes kIndexes = makeIndexes();

}  // namespace

// The span views a static table, so it stays valid for the whole run.
std::span<const KeyPosition> keyPositions() noexcept { return kPositions; }

std::optional<std::uint16_t> virtualKeyCode(XKeycode code) noexcept {
  const std::uint32_t raw = rawValue(code);
  // The range test must come first: XKeycode can hold any 32-bit number, and 300, say, would read
  // past the array. Codes within range but without a key, such as 0 to 8, are caught by the
  // marker.
  if (raw >= kIndexes.byXKeycode.size() || kIndexes.byXKeycode[raw] == kNoEntry) return std::nullopt;
  return kPositions[kIndexes.byXKeycode[raw]].virtualKeyCode;
}

std::optional<XKeycode> xKeycode(std::uint16_t virtualKeyCode) noexcept {
  // 127 is within range but has no key, so the marker rejects it; 128 and up fail the size test.
  if (virtualKeyCode >= kIndexes.byVirtualKey.size() || kIndexes.byVirtualKey[virtualKeyCode] == kNoEntry) {
    return std::nullopt;
  }
  // The row stores the evdev code, and xKeycode() adds the offset back: 0x0C leads to row 13,
  // evdev 16, and so X keycode 24.
  return kPositions[kIndexes.byVirtualKey[virtualKeyCode]].xKeycode();
}

}  // namespace morvelt::keyboard
