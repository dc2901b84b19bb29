#include "LayoutCore/Apostrophe.h"

#include "Platform/Base/Unicode.h"

namespace morvelt::layout::Apostrophe {
namespace {

// Scalars that `normalise` replaces (U+02BC itself stays as it is).
constexpr bool replaceable(char32_t c) noexcept {
  return c == 0x27 || c == 0x60 || c == 0xB4 || c == 0x2018 || c == 0x2019;
}

}  // namespace

bool isVariant(std::string_view character) noexcept {
  for (std::string_view v : ordered) {
    if (character == v) return true;
  }
  return false;
}

bool needsNormalising(std::string_view text) noexcept {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) {
      ++pos;
      if (lead == 0x27 || lead == 0x60) return true;
      continue;
    }
    if (replaceable(unicode::decodeNext(text, pos))) return true;
  }
  return false;
}

void appendNormalised(std::string& out, std::string_view text) {
  if (!needsNormalising(text)) {
    out += text;
    return;
  }
  unicode::forEachGrapheme(text, [&](std::string_view character) {
    if (isVariant(character)) {
      out += canonical;
    } else {
      out += character;
    }
    return true;
  });
}

std::string normalise(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 4);
  appendNormalised(out, text);
  return out;
}

}  // namespace morvelt::layout::Apostrophe
