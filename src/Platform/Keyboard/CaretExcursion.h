#pragma once
// Where the program's typing has taken the field's caret since it began: arrows that stepped over
// text, and a selection made with Shift and the arrows (the word to replace). Typing that stops
// there (its hold on the user's keys ran out) would leave the user's keys to go into the middle of
// the text, or to type over the selection: the keys that bring the caret back come first.
//
// Only the caret keys are followed. Once the typing types (a character, Backspace) or moves the
// caret in a way not followed here, the way back is unknown, and nothing is put back: the text
// itself changed.

#include <cstdint>
#include <vector>

namespace morvelt {

class CaretExcursion {
 public:
  // The typing begins: the caret stands where the user left it.
  void begin() noexcept { *this = CaretExcursion{}; }
  // A key the typing pressed (`keyCode` a virtual key code; `text`: it types a text of its own),
  // with the modifiers down as it went (EventFlags).
  void pressed(std::uint16_t keyCode, bool text, std::uint64_t flags) noexcept;
  // The keys (virtual key codes, pressed alone) that bring the caret back where the typing found
  // it and let go of the selection it made; nothing where it is there, or the way is unknown.
  [[nodiscard]] std::vector<std::uint16_t> wayBack() const;

 private:
  enum class Selection : std::uint8_t { none, anchoredRight, anchoredLeft };
  bool known_ = true;
  Selection selection_ = Selection::none;
  // How far left of where it began the caret (or the selection's anchor) stands, in arrow steps.
  std::int64_t left_ = 0;
};

}  // namespace morvelt
