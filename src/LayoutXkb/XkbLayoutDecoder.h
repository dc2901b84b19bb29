#pragma once
// Decodes XKB layouts, compiled by libxkbcommon without an X server, into the engine's
// layout tables: what each of the 48 character keys types in the states none, shift, caps
// lock and shift with caps lock. Dead keys decode to their spacing characters.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <xkbcommon/xkbcommon.h>

#include "LayoutCore/LayoutTable.h"
#include "LayoutXkb/XkbLayoutName.h"
#include "Platform/Base/Result.h"
#include "Platform/Base/UniqueCPtr.h"
#include "Platform/Keyboard/KeyboardType.h"

namespace morvelt::xkb {

// A compiled XKB keymap (one group per layout). Immutable once compiled; movable.
class XkbKeymap {
 public:
  struct Failure {
    enum class Kind : std::uint8_t { noContext = 1, notCompiled = 2 };
    Kind kind;
    std::string detail;  // the layouts or keymap that failed
    [[nodiscard]] std::string describe() const;
  };

  // Compiles the layouts as groups 0, 1, ... with the evdev rules.
  static Result<XkbKeymap, Failure> compile(std::span<const XkbLayoutName> layouts,
                                            std::string_view model = keyboard::defaultKeyboardModel,
                                            std::string_view options = {});
  // Compiles a keymap from its text form (as the X server or xkbcomp print it).
  static Result<XkbKeymap, Failure> fromText(std::string_view keymapText);
  // Takes a keymap compiled elsewhere (for example fetched from the X server).
  static XkbKeymap adopt(UniqueCPtr<xkb_keymap, xkb_keymap_unref> keymap);

  [[nodiscard]] std::uint32_t groupCount() const noexcept;
  // The group's descriptive name ("Ukrainian"), or an empty text.
  [[nodiscard]] std::string groupName(std::uint32_t group) const;
  [[nodiscard]] xkb_keymap* get() const noexcept { return keymap_.get(); }

 private:
  explicit XkbKeymap(UniqueCPtr<xkb_keymap, xkb_keymap_unref> keymap) : keymap_(std::move(keymap)) {}
  UniqueCPtr<xkb_keymap, xkb_keymap_unref> keymap_;
};

// The table of one group of a keymap (group numbers past the last wrap as XKB does).
layout::LayoutTable decodeGroup(const XkbKeymap& keymap, std::uint32_t group, std::string sourceID,
                                std::uint32_t keyboardType);

// Compiles one layout alone and decodes it, under the given identifier or else the one the
// layout goes by (`inputSourceID`).
Result<layout::LayoutTable, XkbKeymap::Failure> decodeLayout(const XkbLayoutName& name,
                                                             std::optional<std::string> sourceID = std::nullopt,
                                                             std::string_view model = keyboard::defaultKeyboardModel);

// The table of an identifier from the layout behind it (`xkbLayoutName`): for example
// "com.apple.keylayout.Ukrainian-PC" from ua. Fails for an identifier with no layout.
Result<layout::LayoutTable, XkbKeymap::Failure> decodeInputSource(
    std::string_view sourceID, std::string_view model = keyboard::defaultKeyboardModel);

}  // namespace morvelt::xkb
