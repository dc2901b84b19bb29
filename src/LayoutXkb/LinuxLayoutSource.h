#pragma once
// The installed layouts of a Linux desktop: the X server's keymap, one input source per group
// (each group's layout told by its name or its symbols, the rules names only a hint: see
// KeymapGroups.h), the current group as the current input source. Without an X display, the
// system keyboard configuration file.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "LayoutCore/LayoutSource.h"
#include "LayoutXkb/KeyboardConfiguration.h"

namespace morvelt::x11 {
class XcbKeyboard;
}

namespace morvelt::xkb {

class XkbKeymap;

class LinuxLayoutSource final : public layout::LayoutSource {
 public:
  struct Options {
    // The X display to read; by default $DISPLAY. An empty text means no display.
    std::optional<std::string> display;
    // Read when there is no display (or it cannot be reached).
    std::filesystem::path keyboardConfiguration = "/etc/default/keyboard";
  };

  LinuxLayoutSource();
  explicit LinuxLayoutSource(Options options);
  ~LinuxLayoutSource() override;

  [[nodiscard]] std::vector<layout::InstalledLayout> installedKeyboardLayouts() override;
  [[nodiscard]] std::optional<std::string> currentKeyboardLayoutSourceID() override;
  [[nodiscard]] std::uint32_t currentKeyboardType() override;

  // The configuration in force: the X server's rules names, or the file's.
  [[nodiscard]] KeyboardConfiguration configuration();
  // Whether the answers come from an X server.
  [[nodiscard]] bool readsDisplay();

 private:
  x11::XcbKeyboard* keyboard();  // under mutex_; nothing without a display
  KeyboardConfiguration fileConfiguration() const;
  KeyboardConfiguration configurationLocked();
  // The identifier of each group: of the keymap as last read, while the rules names are still
  // those it was read under (a keymap change is followed by a new list of the installed
  // layouts, which reads it again); read anew otherwise.
  std::vector<std::string> groupIDsLocked(const KeyboardConfiguration& configuration);

  struct Groups {
    KeyboardConfiguration hint;
    std::vector<std::string> ids;
  };

  Options options_;
  std::mutex mutex_;
  std::unique_ptr<x11::XcbKeyboard> keyboard_;
  std::optional<Groups> groups_;
};

// The installed layouts of a compiled keymap; the configuration hints at its groups' layouts.
std::vector<layout::InstalledLayout> installedLayouts(const XkbKeymap& keymap,
                                                      const KeyboardConfiguration& configuration);

}  // namespace morvelt::xkb
