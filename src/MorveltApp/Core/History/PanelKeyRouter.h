#pragma once
// Which keys of the history panel become commands, before the search field sees them. Keys
// are taken by position (virtual key codes) with the panel's modifiers (Ctrl is Command, Alt
// is Option, Super is Control; see PanelCommand.h):
// 1. While the queue view shows, three keys edit the queue and are always taken: Backspace
//    removes the selected entry, Alt+Down and Alt+Up move it (only Shift, Ctrl, Alt and Super
//    count as modifiers here).
// 2. Every other key goes through the keyboard map; a key that maps to a command is offered to
//    the controller and goes on to the search field when it is not handled. Space is never
//    taken here: typed into an empty search field it opens the preview (`opensQuickLook`), in
//    a longer text it is text.

#include <cstdint>
#include <optional>
#include <string_view>

#include "MorveltApp/Core/History/PanelCommand.h"

namespace morvelt::app {

struct PanelKeyRouter {
  struct Route {
    PanelCommand command;
    // Taken whatever the controller answers: it never reaches the search field.
    bool alwaysTaken = false;
    friend bool operator==(const Route&, const Route&) = default;
  };

  // The route of a key press; nothing when the key is the search field's alone.
  [[nodiscard]] static std::optional<Route> route(std::uint16_t keyCode, std::uint64_t modifierFlags,
                                                  bool showingQueue) noexcept;
  // Whether a change of the search field's text is the lone space that opens the preview.
  [[nodiscard]] static bool opensQuickLook(std::string_view fieldText) noexcept { return fieldText == " "; }
};

}  // namespace morvelt::app
