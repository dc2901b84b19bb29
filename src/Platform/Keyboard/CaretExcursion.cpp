#include "Platform/Keyboard/CaretExcursion.h"

#include "Platform/Keyboard/KeyCodes.h"
#include "Platform/Keyboard/KeyEvents.h"

namespace morvelt {

void CaretExcursion::pressed(std::uint16_t keyCode, bool text, std::uint64_t flags) noexcept {
  if (!known_) return;
  const bool left = keyCode == keyboard::vkLeftArrow;
  const bool arrow = left || keyCode == keyboard::vkRightArrow;
  if (text || !arrow || (flags & (EventFlags::option | EventFlags::command)) != 0) {
    known_ = false;
    return;
  }
  const bool shift = (flags & EventFlags::shift) != 0;
  const bool word = (flags & EventFlags::control) != 0;
  if (shift) {
    // The selection grows or shrinks at its moving end; its anchor stays where it began.
    if (selection_ == Selection::none) selection_ = left ? Selection::anchoredRight : Selection::anchoredLeft;
    return;
  }
  if (word) {
    known_ = false;
    return;
  }
  switch (selection_) {
    case Selection::none: left_ += left ? 1 : -1; return;
    // An arrow lets go of the selection at the end it points to: back at the anchor, or not.
    case Selection::anchoredRight:
      if (left) known_ = false;
      selection_ = Selection::none;
      return;
    case Selection::anchoredLeft:
      if (!left) known_ = false;
      selection_ = Selection::none;
      return;
  }
}

std::vector<std::uint16_t> CaretExcursion::wayBack() const {
  std::vector<std::uint16_t> keys;
  if (!known_) return keys;
  if (selection_ == Selection::anchoredRight) keys.push_back(keyboard::vkRightArrow);
  if (selection_ == Selection::anchoredLeft) keys.push_back(keyboard::vkLeftArrow);
  for (std::int64_t i = 0; i < left_; ++i) keys.push_back(keyboard::vkRightArrow);
  for (std::int64_t i = 0; i > left_; --i) keys.push_back(keyboard::vkLeftArrow);
  return keys;
}

}  // namespace morvelt
