#pragma once
// The log form of a user text: its lengths, never its content. Every record about a text the
// user typed, selected or copied carries this instead of the text.

#include <string>
#include <string_view>

namespace morvelt::app {

struct TextShape {
  TextShape() = delete;

  // "‹" + UTF-16 code units + "u16 " + characters (extended grapheme clusters) + "g›", for
  // example "‹6u16 6g›" for "ghbdsn". Malformed UTF-8 counts one unit per replaced sequence.
  [[nodiscard]] static std::string of(std::string_view text);
  [[nodiscard]] static std::string of(std::u16string_view text);
};

}  // namespace morvelt::app
