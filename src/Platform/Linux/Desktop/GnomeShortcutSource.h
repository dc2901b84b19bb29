#pragma once
// The GNOME desktop's keyboard shortcuts, read from its keybinding settings over GSettings:
// the window manager's and the shell's bindings, the media keys and the user's own
// shortcuts. Each is named by its setting's summary in the user's language (the user's own
// by the name given to it). A desktop without these settings has no shortcuts.

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "Platform/Keyboard/SystemShortcutSource.h"

namespace morvelt::linux_desktop {

class GnomeShortcutSource final : public SystemShortcutSource {
 public:
  struct Options {
    // Compiled schemas to read instead of the system's.
    std::optional<std::filesystem::path> schemaDirectory;
    // A key file to read the values from instead of the desktop's settings.
    std::optional<std::filesystem::path> keyfile;
  };

  // The schemas read, in this order.
  static constexpr std::array<std::string_view, 4> schemas{
      "org.gnome.desktop.wm.keybindings",
      "org.gnome.mutter.keybindings",
      "org.gnome.shell.keybindings",
      "org.gnome.settings-daemon.plugins.media-keys",
  };
  // The user's own shortcuts, one settings path each, listed by the media keys' setting
  // "custom-keybindings".
  static constexpr std::string_view customSchema = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";

  GnomeShortcutSource() = default;
  explicit GnomeShortcutSource(Options options) : options_(std::move(options)) {}

  [[nodiscard]] std::vector<SystemShortcut> shortcuts() override;

 private:
  Options options_;
};

}  // namespace morvelt::linux_desktop
