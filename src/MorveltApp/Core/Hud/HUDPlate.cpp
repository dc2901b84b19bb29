/*
 * Builds a plate's title and chord line from its model, by kind. Chord phrases are collected in
 * pieces and joined at the end, so the branches need not know which of them are present. A message
 * used as the title passes through unchanged, so it must arrive already in the user's language.
 */
#include "MorveltApp/Core/Hud/HUDPlate.h"

#include <vector>

#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace morvelt::app {
namespace {

std::string change(const CorrectionHUDModel& m) { return m.before + " → " + m.after; }

}  // namespace

HUDPlate HUDPlate::of(const CorrectionHUDModel& m) {
  using Kind = CorrectionHUDModel::Kind;
  HUDPlate plate;
  std::vector<std::string> pieces;
  switch (m.kind) {
    case Kind::applied:
      plate.title = change(m);
      if (m.undoChord) pieces.push_back(l10n::localizedFormat(textDomain, "%@ — undo", {m.undoChord->globalDisplay()}));
      if (m.exceptionChord) {
        pieces.push_back(
            l10n::localizedFormat(textDomain, "%@ — never correct this word", {m.exceptionChord->globalDisplay()}));
      }
      break;
    case Kind::hint:
      plate.title = l10n::localizedFormat(textDomain, "correct %@ to %@?", {m.before, m.after});
      // For a hint, undoChord carries the chord that applies the offer, not one that undoes
      // anything.
      if (m.undoChord)
        pieces.push_back(l10n::localizedFormat(textDomain, "%@ — correct it", {m.undoChord->globalDisplay()}));
      break;
    case Kind::appliedNoUndo: plate.title = m.message.empty() ? change(m) : m.message; break;
    case Kind::refused: plate.title = m.message; break;
  }
  // The separator goes before every piece but the first, so a single chord stands alone.
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) plate.chords += chordSeparator;
    plate.chords += pieces[i];
  }
  return plate;
}

}  // namespace morvelt::app
