#pragma once
// The standard editing chords inside the program's own windows (Ctrl+X, Ctrl+C, Ctrl+V,
// Ctrl+A, Ctrl+Z, Shift+Ctrl+Z on Linux), for controls that do not take them themselves.
// Flags are event modifier flags in the windows' mapping (Ctrl is Command, Super is Control,
// Alt is Option). The letter comes from the key position when the layout does not type a
// Latin letter, so the chords work under a Cyrillic layout.

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>

namespace morvelt::app {

class EditChord final {
 public:
  EditChord() = delete;

  enum class Action : std::uint8_t { cut, copy, paste, selectAll, undo, redo };

  // The letter at a key position, for keys that type no Latin letter: 7 "x", 8 "c", 9 "v",
  // 0 "a", 6 "z".
  [[nodiscard]] static const std::map<std::uint16_t, char>& positions();

  // The editing action of a key press: Command (and maybe Shift) without Control or Option;
  // the letter is the typed character when it is one ASCII letter, else the position's.
  // `characters` is what the key types without modifiers, as UTF-8.
  [[nodiscard]] static std::optional<Action> action(std::uint16_t keyCode, std::uint64_t flags,
                                                    std::string_view characters);

  // "cut:", "copy:", "paste:", "selectAll:", "undo:", "redo:".
  [[nodiscard]] static std::string_view rawValue(Action action) noexcept;
};

}  // namespace morvelt::app
