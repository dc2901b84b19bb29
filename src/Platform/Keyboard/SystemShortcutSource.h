#pragma once
// The desktop's own keyboard shortcuts, for telling the user that a chord is already taken
// by the system. Chords in the hot-key manager's encoding (Command 0x100, Shift 0x200,
// Option 0x800, Control 0x1000) over virtual key codes. The Linux implementation reads the
// GNOME desktop's keybinding settings; a desktop whose shortcuts cannot be read has none.

#include <cstdint>
#include <string>
#include <vector>

namespace morvelt {

struct SystemShortcut {
  std::uint16_t keyCode = 0;
  std::uint32_t carbonModifiers = 0;
  bool enabled = true;
  // What the shortcut does, as the desktop names it in the user's language; empty when unknown.
  std::string name;

  friend bool operator==(const SystemShortcut&, const SystemShortcut&) = default;
};

class SystemShortcutSource {
 public:
  virtual ~SystemShortcutSource() = default;
  // Reads the shortcuts now, in the desktop's order; empty when none can be read.
  [[nodiscard]] virtual std::vector<SystemShortcut> shortcuts() = 0;
};

}  // namespace morvelt
