/*
 * Decides whether a key press becomes a panel command. The queue's own editing keys are tested
 * first, since the general keyboard map would otherwise get them, and the rest goes through that
 * map.
 */
#include "MorveltApp/Core/History/PanelKeyRouter.h"

#include "Platform/Keyboard/KeyEvents.h"

namespace morvelt::app {

std::optional<PanelKeyRouter::Route> PanelKeyRouter::route(std::uint16_t keyCode, std::uint64_t flags,
                                                           bool showingQueue) noexcept {
  if (showingQueue) {
    constexpr std::uint64_t counted = EventFlags::shift | EventFlags::control | EventFlags::option |
                                      EventFlags::command;
    // Other flag bits are dropped so that they cannot spoil the exact comparisons; Backspace with
    // one of these four held fails the test and goes on to the map.
    const std::uint64_t held = flags & counted;
    if (keyCode == PanelKey::deleteBackward && held == 0) return Route{PanelCommand::removeFromQueue(), true};
    if (keyCode == PanelKey::downArrow && held == EventFlags::option) return Route{PanelCommand::moveInQueue(1), true};
    if (keyCode == PanelKey::upArrow && held == EventFlags::option) return Route{PanelCommand::moveInQueue(-1), true};
  }
  const auto command = PanelCommand::from(keyCode, flags);
  if (!command || command->kind == PanelCommand::Case::quickLook) return std::nullopt;
  return Route{*command, false};
}

}  // namespace morvelt::app
