#pragma once
// The notes under the chord recorders: the recorder's last refusal and the last registration
// failure of each action, and the one line to show for an action. Kept by the settings window
// for as long as it is open, and by the first-run window for its own shortcuts step.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "MorveltApp/Core/HotKeys/HotkeyID.h"

namespace morvelt::app {

struct ChordNotices {
  enum class Tone : std::uint8_t {
    failure,  // a refused key or a failed registration: the red of errors
    warning,  // a conflict: the orange of warnings
  };
  struct Line {
    std::string text;
    Tone tone = Tone::warning;
    friend bool operator==(const Line&, const Line&) = default;
  };

  // The recorder's last refusal per action, until the recording ends or records.
  std::map<HotkeyID, std::string> refusals;
  // The registration failure of the last chord stored per action, until the next one.
  std::map<HotkeyID, std::string> failures;

  // The refusal, else the failure (both as failures), else the conflict (a warning), else an
  // empty warning. Depends only on the notices and the conflict given.
  [[nodiscard]] Line line(HotkeyID id, const std::optional<std::string>& conflict) const;

  friend bool operator==(const ChordNotices&, const ChordNotices&) = default;
};

}  // namespace morvelt::app
