/*
 * Translates between XKB layout names and input-source identifiers through one constant table.
 * Several layouts may share an identifier, so the way back uses only the rows marked canonical.
 * Layouts outside the table travel as "xkb:" plus their text, which XkbLayoutName::parse reads
 * back.
 */
#include "LayoutXkb/XkbLayoutName.h"

#include <array>

namespace morvelt::xkb {
namespace {

struct Mapping {
  std::string_view layout;
  std::string_view variant;
  std::string_view sourceID;
  bool canonical;  // the layout this identifier decodes from
};

constexpr std::string_view kXkbPrefix = "xkb:";

// Each identifier has exactly one canonical row and each layout and variant pair appears once; the
// lookups stop at the first match and rely on both. So ua(winkeys) becomes Ukrainian-PC, which
// leads back to plain ua.
constexpr std::array<Mapping, 15> kMappings{{
    {"us", "", "com.apple.keylayout.US", true},
    {"us", "basic", "com.apple.keylayout.US", false},
    {"us", "mac", "com.apple.keylayout.ABC", true},
    {"ua", "", "com.apple.keylayout.Ukrainian-PC", true},
    {"ua", "unicode", "com.apple.keylayout.Ukrainian-PC", false},
    {"ua", "winkeys", "com.apple.keylayout.Ukrainian-PC", false},
    {"ua", "macOS", "com.apple.keylayout.Ukrainian", true},
    {"ua", "legacy", "com.apple.keylayout.Ukrainian", false},
    {"ua", "phonetic", "com.apple.keylayout.Ukrainian-QWERTY", true},
    {"ru", "", "com.apple.keylayout.RussianWin", true},
    {"ru", "winkeys", "com.apple.keylayout.RussianWin", false},
    {"ru", "mac", "com.apple.keylayout.Russian", true},
    {"ru", "phonetic", "com.apple.keylayout.Russian-Phonetic", true},
    {"by", "", "com.apple.keylayout.Byelorussian", true},
    {"by", "winkeys", "com.apple.keylayout.Byelorussian", false},
}};

// Accepts ASCII letters, digits, '_', '-' and '.' whatever the locale. Refusing commas matters
// because XkbKeymap::compile joins names with them, and refusing parentheses rejects text such as
// "a(b)(c)".
bool validPart(std::string_view s) noexcept {
  if (s.empty()) return false;
  for (const char c : s) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

std::string XkbLayoutName::text() const {
  if (variant.empty()) return layout;
  return layout + "(" + variant + ")";
}

std::optional<XkbLayoutName> XkbLayoutName::parse(std::string_view text) {
  const auto open = text.find('(');
  if (open == std::string_view::npos) {
    if (!validPart(text)) return std::nullopt;
    return XkbLayoutName{std::string(text), {}};
  }
  // With '(' found and ')' last, the text has at least open + 2 characters, so the subtraction
  // below cannot wrap. For "ua(winkeys)" open is 2 and the variant takes 11 - 2 - 2 = 7
  // characters. "us()" is refused for its empty variant.
  if (text.back() != ')') return std::nullopt;
  const std::string_view layout = text.substr(0, open);
  const std::string_view variant = text.substr(open + 1, text.size() - open - 2);
  if (!validPart(layout) || !validPart(variant)) return std::nullopt;
  return XkbLayoutName{std::string(layout), std::string(variant)};
}

std::optional<std::string_view> knownInputSourceID(const XkbLayoutName& name) noexcept {
  for (const Mapping& m : kMappings) {
    // The view points into a string literal, so it stays valid after the call.
    if (m.layout == name.layout && m.variant == name.variant) return m.sourceID;
  }
  return std::nullopt;
}

const std::vector<XkbLayoutName>& knownLayouts() {
  // Built once, on the first call; later calls return the same vector.
  static const std::vector<XkbLayoutName> layouts = [] {
    std::vector<XkbLayoutName> all;
    for (const Mapping& m : kMappings) all.push_back({std::string(m.layout), std::string(m.variant)});
    return all;
  }();
  return layouts;
}

std::string inputSourceID(const XkbLayoutName& name) {
  if (const auto known = knownInputSourceID(name)) return std::string(*known);
  return std::string(kXkbPrefix) + name.text();
}

std::optional<XkbLayoutName> xkbLayoutName(std::string_view sourceID) {
  for (const Mapping& m : kMappings) {
    // Only an exact identifier matches, and the table is asked before the prefix.
    if (m.canonical && m.sourceID == sourceID) return XkbLayoutName{std::string(m.layout), std::string(m.variant)};
  }
  // "xkb:de(neo)" gives de with neo, while "xkb:" alone leaves an empty text, which parse refuses.
  if (sourceID.starts_with(kXkbPrefix)) return XkbLayoutName::parse(sourceID.substr(kXkbPrefix.size()));
  return std::nullopt;
}

}  // namespace morvelt::xkb
