/*
 * Turns an XKB model name into a keyboard type by exact, case-sensitive comparison, without
 * allocating.
 */
#include "Platform/Keyboard/KeyboardType.h"

namespace morvelt::keyboard {

std::uint32_t keyboardTypeForModel(std::string_view model) noexcept {
  if (model == "pc101" || model == "pc104") return ansiKeyboardType;
  if (model == "jp106") return jisKeyboardType;
  return isoKeyboardType;
}

}  // namespace morvelt::keyboard
