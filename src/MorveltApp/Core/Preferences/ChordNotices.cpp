/*
 * Returns at the first source that holds something for the action, so a refusal hides a failure
 * and either hides a conflict.
 */
#include "MorveltApp/Core/Preferences/ChordNotices.h"

namespace morvelt::app {

ChordNotices::Line ChordNotices::line(HotkeyID id, const std::optional<std::string>& conflict) const {
  if (const auto it = refusals.find(id); it != refusals.end()) return {it->second, Tone::failure};
  if (const auto it = failures.find(id); it != failures.end()) return {it->second, Tone::failure};
  if (conflict) return {*conflict, Tone::warning};
  return {{}, Tone::warning};
}

}  // namespace morvelt::app
