/*
 * Maps a key press to an editing action in three steps: the modifiers are tested, the key is
 * reduced to a lower-case letter, and the letter picks the action. Other presses give nothing, and
 * the only data kept is a constant table.
 */
#include "MorveltApp/Core/HotKeys/EditChord.h"

namespace morvelt::app {
namespace {

constexpr std::uint64_t kShift = 0x20000;
constexpr std::uint64_t kControl = 0x40000;
constexpr std::uint64_t kOption = 0x80000;
constexpr std::uint64_t kCommand = 0x100000;

// A typed Latin letter wins over the key's position: an X typed with key 9 is cut, not paste. A
// Cyrillic letter takes two bytes in UTF-8, so it fails the size test and goes by position.
std::optional<char> letterOf(std::uint16_t keyCode, std::string_view characters) {
  if (characters.size() == 1) {
    const char c = characters.front();
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
    if (c >= 'a' && c <= 'z') return c;
  }
  const auto& table = EditChord::positions();
  const auto found = table.find(keyCode);
  if (found == table.end()) return std::nullopt;
  return found->second;
}

}  // namespace

const std::map<std::uint16_t, char>& EditChord::positions() {
  static const std::map<std::uint16_t, char> table{{7, 'x'}, {8, 'c'}, {9, 'v'}, {0, 'a'}, {6, 'z'}};
  return table;
}

std::optional<EditChord::Action> EditChord::action(std::uint16_t keyCode, std::uint64_t flags,
                                                   std::string_view characters) {
  // Command 0x100000 with Shift 0x20000 passes, since Shift is outside the mask; adding Option
  // 0x80000 fails.
  if ((flags & (kControl | kOption | kCommand)) != kCommand) return std::nullopt;
  const auto letter = letterOf(keyCode, characters);
  if (!letter) return std::nullopt;
  if ((flags & kShift) != 0) {
    if (*letter == 'z') return Action::redo;
    return std::nullopt;
  }
  switch (*letter) {
    case 'x': return Action::cut;
    case 'c': return Action::copy;
    case 'v': return Action::paste;
    case 'a': return Action::selectAll;
    case 'z': return Action::undo;
    default: return std::nullopt;
  }
}

std::string_view EditChord::rawValue(Action action) noexcept {
  switch (action) {
    case Action::cut: return "cut:";
    case Action::copy: return "copy:";
    case Action::paste: return "paste:";
    case Action::selectAll: return "selectAll:";
    case Action::undo: return "undo:";
    case Action::redo: return "redo:";
  }
  return "";
}

}  // namespace morvelt::app
