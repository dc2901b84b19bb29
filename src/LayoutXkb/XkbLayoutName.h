#pragma once
// XKB layout names ("ua(winkeys)") and the engine's input-source identifiers they stand for.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvelt::xkb {

// One XKB layout: a symbols file name and an optional variant, as the rules name them
// ("us", "ua" with "winkeys").
struct XkbLayoutName {
  std::string layout;
  std::string variant;

  // "ua(winkeys)" or "us" (empty variant).
  [[nodiscard]] std::string text() const;
  // Parses "layout" or "layout(variant)"; nothing for an empty layout or malformed text.
  static std::optional<XkbLayoutName> parse(std::string_view text);

  friend bool operator==(const XkbLayoutName&, const XkbLayoutName&) = default;
};

// The known input-source identifier an XKB layout stands for: us -> US, us(mac) -> ABC,
// ua, ua(unicode), ua(winkeys) -> Ukrainian-PC, ua(macOS), ua(legacy) -> Ukrainian,
// ua(phonetic) -> Ukrainian-QWERTY, ru, ru(winkeys) -> RussianWin, ru(mac) -> Russian,
// ru(phonetic) -> Russian-Phonetic, by -> Byelorussian; nothing for any other layout.
std::optional<std::string_view> knownInputSourceID(const XkbLayoutName& name) noexcept;

// Every layout that has a known identifier, in the order above.
const std::vector<XkbLayoutName>& knownLayouts();

// The identifier an XKB layout goes by: its known identifier, or "xkb:" followed by the
// layout's text for layouts the engine does not know ("xkb:de(neo)").
std::string inputSourceID(const XkbLayoutName& name);

// The XKB layout behind an identifier: the canonical layout of a known identifier (US us,
// ABC us(mac), RussianWin ru, Russian ru(mac), Russian-Phonetic ru(phonetic), Ukrainian-PC
// ua, Ukrainian ua(macOS), Ukrainian-QWERTY ua(phonetic), Byelorussian by), the layout
// named by an "xkb:" identifier, or nothing.
std::optional<XkbLayoutName> xkbLayoutName(std::string_view sourceID);

}  // namespace morvelt::xkb
