#include "MorveltApp/Core/Log/TextShape.h"

#include <fmt/format.h>

#include "Platform/Base/Unicode.h"

namespace morvelt::app {

std::string TextShape::of(std::string_view text) {
  return fmt::format("‹{}u16 {}g›", unicode::utf16Length(text), unicode::graphemeCount(text));
}

std::string TextShape::of(std::u16string_view text) {
  return fmt::format("‹{}u16 {}g›", text.size(), unicode::graphemeCount(unicode::toUtf8(text)));
}

}  // namespace morvelt::app
