#pragma once
// The sentences a screen reader speaks: what a correction did or offers (with the chords to
// undo, to never correct, or to take the offer), how many items a search found, how a paste
// ended. Every sentence is looked up in the current language.

#include <string>

#include "ClipCore/PastePreflight.h"
#include "MorveltApp/Core/Hud/CorrectionHUDModel.h"

namespace morvelt::app {

struct Announcement {
  [[nodiscard]] static std::string correction(const CorrectionHUDModel& model);
  // "%lld results", or "Nothing found" for none.
  [[nodiscard]] static std::string searchResults(long long count);
  [[nodiscard]] static std::string pasteOutcome(const clip::PasteOutcome& outcome);
};

}  // namespace morvelt::app
