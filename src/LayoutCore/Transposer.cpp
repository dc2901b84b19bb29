#include "LayoutCore/Transposer.h"

#include "Platform/Base/Unicode.h"

namespace morvelt::layout::Transposer {

std::optional<std::vector<KeyStroke>> keySequence(std::string_view text, const LayoutTable& table) {
  std::vector<KeyStroke> keys;
  keys.reserve(text.size());
  bool complete = true;
  unicode::forEachGrapheme(text, [&](std::string_view character) {
    const auto stroke = table.stroke(character);
    if (!stroke) {
      complete = false;
      return false;
    }
    keys.push_back(*stroke);
    return true;
  });
  if (!complete) return std::nullopt;
  return keys;
}

std::optional<std::string> render(std::span<const KeyStroke> keys, const LayoutTable& table) {
  std::string out;
  out.reserve(keys.size() * 2);
  for (const KeyStroke& key : keys) {
    const auto text = table.character(key);
    if (!text) return std::nullopt;
    out += *text;
  }
  return out;
}

std::optional<std::string> transpose(std::string_view text, const LayoutTable& from, const LayoutTable& to) {
  const auto keys = keySequence(text, from);
  if (!keys) return std::nullopt;
  return render(*keys, to);
}

}  // namespace morvelt::layout::Transposer
