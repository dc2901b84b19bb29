/*
 * Checks HotkeyBinding, a key code with a Carbon modifier mask: how it is shown, converted to
 * Cocoa flags, compared, hashed and read from JSON. Display and conversion look only at the four
 * modifiers, while equality and JSON keep all bits of the mask, so two bindings can look alike and
 * still differ. Codes without a name in the key table are shown as a question mark.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "MorveltApp/Core/HotKeys/HotkeyBinding.h"
#include "MorveltApp/Core/HotKeys/HotkeyID.h"

namespace morvelt::app {
namespace {

constexpr std::uint32_t cmd = HotkeyBinding::command;
constexpr std::uint32_t shift = HotkeyBinding::shift;
constexpr std::uint32_t opt = HotkeyBinding::option;
constexpr std::uint32_t ctrl = HotkeyBinding::control;

TEST(HotkeyBinding, ShownAsGlyphsAndAsLinuxChords) {
  struct Row {
    HotkeyBinding binding;
    std::string_view glyphs;
    std::string_view global;
    std::string_view window;
  };
  // Modifiers come in a fixed order, however the mask was put together. The global form maps
  // Control to Ctrl and Command to Super, and the window form swaps the two: Control and Option
  // with K is Ctrl+Alt+K globally but Alt+Super+K in a window. With all four held, both forms read
  // the same. The extra bit 0x20000 in the F1 row is not shown.
  const Row rows[] = {
      {{40, ctrl | opt}, "⌃⌥K", "Ctrl+Alt+K", "Alt+Super+K"},
      {{9, shift | cmd}, "⇧⌘V", "Shift+Super+V", "Ctrl+Shift+V"},
      {{49, cmd | shift}, "⇧⌘Space", "Shift+Super+Space", "Ctrl+Shift+Space"},
      {{36, cmd}, "⌘↩", "Super+↩", "Ctrl+↩"},
      {{17, ctrl}, "⌃T", "Ctrl+T", "Super+T"},
      {{18, cmd}, "⌘1", "Super+1", "Ctrl+1"},
      {{0xFFFF, 0x1800}, "⌃⌥?", "Ctrl+Alt+?", "Alt+Super+?"},
      {{122, 0x21B00}, "⌃⌥⇧⌘F1", "Ctrl+Alt+Shift+Super+F1", "Ctrl+Alt+Shift+Super+F1"},
      {{42, 0}, "\\", "\\", "\\"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.glyphs);
    EXPECT_EQ(row.binding.display(), row.glyphs);
    EXPECT_EQ(row.binding.globalDisplay(), row.global);
    EXPECT_EQ(row.binding.windowDisplay(), row.window);
  }
}

TEST(HotkeyBinding, CocoaModifiersKeepOnlyTheFourModifiers) {
  // The four flags add up: 0x20000 + 0x40000 + 0x80000 + 0x100000 = 0x1E0000.
  EXPECT_EQ(HotkeyBinding(0, 0x21B00).cocoaModifiers(), 0x1E0000u);
  EXPECT_EQ(HotkeyBinding(0, ctrl).cocoaModifiers(), 0x40000u);
  EXPECT_EQ(HotkeyBinding(0, opt).cocoaModifiers(), 0x80000u);
  EXPECT_EQ(HotkeyBinding(0, shift).cocoaModifiers(), 0x20000u);
  EXPECT_EQ(HotkeyBinding(0, cmd).cocoaModifiers(), 0x100000u);
  // In Cocoa's mask this number is Shift, but in the Carbon mask it is none of the four, so it
  // must not be passed through.
  EXPECT_EQ(HotkeyBinding(0, 0x20000).cocoaModifiers(), 0u);
}

TEST(HotkeyBinding, TheAnsiTableHas74DistinctKeys) {
  const auto& table = HotkeyBinding::ansi();
  EXPECT_EQ(table.size(), 74u);
  std::set<std::string_view> names;
  for (const auto& [code, name] : table) names.insert(name);
  // As many different names as entries, so no two keys share a name.
  EXPECT_EQ(names.size(), 74u);
  EXPECT_EQ(HotkeyBinding::keyName(40), "K");
  EXPECT_EQ(HotkeyBinding::keyName(43), ",");
  EXPECT_EQ(HotkeyBinding::keyName(76), "⌤");
  EXPECT_EQ(HotkeyBinding::keyName(111), "F12");
  EXPECT_EQ(HotkeyBinding::keyName(10), "?");  // the ISO key beside the left Shift
}

TEST(HotkeyBinding, EqualityCoversEveryBit) {
  const auto panel = HotkeyID(HotkeyID::clipboardPanel).defaultBinding();
  const auto queue = HotkeyID(HotkeyID::pasteNext).defaultBinding();
  EXPECT_EQ(panel.keyCode, queue.keyCode);
  EXPECT_NE(panel, queue);
  // These differ only in bit 0x20000, which the display forms leave out.
  EXPECT_NE(HotkeyBinding(40, 0x1800), HotkeyBinding(40, 0x21800));
  const std::unordered_set<HotkeyBinding> set{panel, queue, HotkeyBinding(9, 0x300)};
  // The third binding equals one of the first two and must hash like it, or the set would hold
  // three.
  EXPECT_EQ(set.size(), 2u);
}

TEST(HotkeyBinding, JsonDecodingIsStrict) {
  // The library sorts object keys by name, so carbonModifiers comes first. 6144 is 0x1800, Control
  // with Option.
  EXPECT_EQ(nlohmann::json(HotkeyID(HotkeyID::correct).defaultBinding()).dump(),
            R"({"carbonModifiers":6144,"keyCode":40})");
  struct Row {
    std::string_view json;
    std::optional<HotkeyBinding> binding;
  };
  // The limits are those of the fields, 16 bits for the key and 32 for the modifiers. 70000 is
  // refused, not wrapped to 4464. A whole number written as 40.0 passes, but 40.5, a string and
  // true do not. Unknown members are ignored.
  const Row rows[] = {
      {R"({"keyCode":40,"carbonModifiers":6144})", HotkeyBinding(40, 6144)},
      {R"({"keyCode":65535,"carbonModifiers":4294967295,"extra":true})", HotkeyBinding(65535, 4294967295u)},
      {R"({"keyCode":40.0,"carbonModifiers":256})", HotkeyBinding(40, 256)},
      {R"({"keyCode":70000,"carbonModifiers":256})", std::nullopt},
      {R"({"keyCode":40,"carbonModifiers":4294967296})", std::nullopt},
      {R"({"keyCode":-1,"carbonModifiers":256})", std::nullopt},
      {R"({"keyCode":40.5,"carbonModifiers":256})", std::nullopt},
      {R"({"keyCode":"40","carbonModifiers":256})", std::nullopt},
      {R"({"keyCode":true,"carbonModifiers":256})", std::nullopt},
      {R"({"keyCode":40})", std::nullopt},
      {R"({"carbonModifiers":256})", std::nullopt},
      {R"([40,256])", std::nullopt},
      {R"(null)", std::nullopt},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(HotkeyBinding::fromJson(nlohmann::json::parse(row.json)), row.binding) << row.json;
  }
}

}  // namespace
}  // namespace morvelt::app
