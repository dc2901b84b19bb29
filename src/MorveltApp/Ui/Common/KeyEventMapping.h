#pragma once
// Qt key events in the engines' vocabulary: the key by its position (the native X keycode
// turned into a virtual key code), never by the character the layout types, so chords work
// under a Cyrillic layout; and the modifiers as event flags, in either of the two mappings.
//   global chords:          Super is Command, Ctrl is Control, Alt is Option
//   inside our own windows: Ctrl is Command, Super is Control, Alt is Option

#include <QKeyEvent>

#include <cstdint>
#include <optional>

#include "MorveltApp/Core/HotKeys/EditChord.h"

namespace morvelt::ui {

class KeyEventMapping final {
 public:
  KeyEventMapping() = delete;

  // The virtual key code of the key pressed: from the native keycode on X11; else (a platform
  // without one) from the Qt key of a US keyboard's keys. Nothing for keys without a position
  // (media keys) and for the modifier keys.
  [[nodiscard]] static std::optional<std::uint16_t> virtualKeyCode(const QKeyEvent& event);
  // Whether the key is itself a modifier key (Shift, Ctrl, Alt, Super, AltGr, Caps Lock).
  [[nodiscard]] static bool isModifierKey(int qtKey);
  // The event's modifiers as they are after it: a modifier key pressed counts as held, one
  // released no longer does.
  [[nodiscard]] static Qt::KeyboardModifiers modifiersAfter(const QKeyEvent& event);

  // Event flags (Shift 0x20000, Control 0x40000, Option 0x80000, Command 0x100000) of Qt's
  // modifiers for a global chord.
  [[nodiscard]] static std::uint64_t globalFlags(Qt::KeyboardModifiers modifiers);
  // The same inside the program's windows.
  [[nodiscard]] static std::uint64_t windowFlags(Qt::KeyboardModifiers modifiers);

  // The editing action (cut, copy, paste, select all, undo, redo) of a key press in one of our
  // windows, by the typed Latin letter or else the key's position.
  [[nodiscard]] static std::optional<app::EditChord::Action> editAction(const QKeyEvent& event);
};

}  // namespace morvelt::ui
