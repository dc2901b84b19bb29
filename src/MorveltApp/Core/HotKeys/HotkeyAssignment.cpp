/*
 * Both calls go through the centre before the settings, so a failure returns early and leaves the
 * stored chord alone.
 */
#include "MorveltApp/Core/HotKeys/HotkeyAssignment.h"

namespace morvelt::app {

std::optional<HotkeyCenter::Failure> HotkeyAssignment::assign(HotkeyCenter& center, Settings& settings, HotkeyID id,
                                                              HotkeyBinding binding) {
  if (auto failure = center.rebound(id, binding)) return failure;
  // Also reached for a dynamic action, for which rebound registers nothing and reports no failure.
  settings.setBinding(binding, id);
  return std::nullopt;
}

std::optional<HotkeyCenter::Failure> HotkeyAssignment::reset(HotkeyCenter& center, Settings& settings, HotkeyID id) {
  if (auto failure = center.rebound(id, id.defaultBinding())) return failure;
  settings.setBinding(std::nullopt, id);
  return std::nullopt;
}

}  // namespace morvelt::app
