// The heads-up display's model, dwell times, plate lines and the display excerpt.

#include <gtest/gtest.h>

#include "MorveltApp/Core/Hud/CorrectionHUDModel.h"
#include "MorveltApp/Core/Hud/DisplayExcerpt.h"
#include "MorveltApp/Core/Hud/HUDDwell.h"
#include "MorveltApp/Core/Hud/HUDPlate.h"
#include "MorveltApp/Core/UkrainianMessages.h"

namespace morvelt::app {

// gtest finds this by argument-dependent lookup, so it stands in the plate's own namespace and not
// in the anonymous one below.
inline void PrintTo(const HUDPlate& p, std::ostream* os) { *os << "{\"" << p.title << "\", \"" << p.chords << "\"}"; }

namespace {

using Kind = CorrectionHUDModel::Kind;
// The plates spell these modifiers the Linux way: option is shown as Alt and command as Super.
constexpr HotkeyBinding ctrlAltZ{6, HotkeyBinding::control | HotkeyBinding::option};
constexpr HotkeyBinding ctrlAltK{40, HotkeyBinding::control | HotkeyBinding::option};
constexpr HotkeyBinding shiftSuperN{45, HotkeyBinding::shift | HotkeyBinding::command};

TEST(CorrectionHUDModel, ComparesEveryMemberIncludingTheChordsModifiers) {
  CorrectionHUDModel a{Kind::applied, "ghbdsn", "привіт", "", ctrlAltZ, shiftSuperN};
  CorrectionHUDModel b = a;
  EXPECT_EQ(a, b);
  // Same key, one modifier fewer: a comparison that looked only at the key code would still call
  // the two equal.
  b.exceptionChord = HotkeyBinding{45, HotkeyBinding::shift};
  EXPECT_NE(a, b);
  a.undoChord.reset();
  b = a;
  EXPECT_EQ(a, b);
}

TEST(HUDDwell, StaysLongerWhileAScreenReaderRuns) {
  // Each row holds the kind, the seconds without a screen reader and the seconds with one.
  const std::tuple<Kind, double, double> rows[] = {
      {Kind::applied, 2.5, 6}, {Kind::hint, 12, 15}, {Kind::appliedNoUndo, 2.5, 6}, {Kind::refused, 5, 8}};
  for (const auto& [kind, plain, reader] : rows) {
    EXPECT_DOUBLE_EQ(HUDDwell::seconds(kind, false), plain) << kind;
    EXPECT_DOUBLE_EQ(HUDDwell::seconds(kind, true), reader) << kind;
  }
  // The duration keeps the fraction of a second: 2.5 s becomes 2500 ms and is not cut to 2 s.
  EXPECT_EQ(HUDDwell::duration(Kind::applied, false), std::chrono::milliseconds(2500));
}

// One model with the plate expected in each language, so both tests below run over the same cases.
struct PlateRow {
  CorrectionHUDModel model;
  HUDPlate english;
  HUDPlate ukrainian;
};

// The message counts only for the kinds that show it: an applied correction ignores it, a refusal
// shows nothing else, and a correction without undo shows it in place of the word pair when it is
// not empty. Chords appear only for applied and hint, so the others expect an empty second line
// even when the model carries chords. The hint's words keep their trailing space, which explains
// the double space in its title.
const PlateRow plateRows[] = {
    {{Kind::applied, "ghbdsn", "привіт", "", ctrlAltZ, std::nullopt},
     {"ghbdsn → привіт", "Ctrl+Alt+Z — undo"},
     {"ghbdsn → привіт", "Ctrl+Alt+Z — скасувати"}},
    {{Kind::applied, "ghbdsn", "привіт", "", ctrlAltZ, shiftSuperN},
     {"ghbdsn → привіт", "Ctrl+Alt+Z — undo   ·   Shift+Super+N — never correct this word"},
     {"ghbdsn → привіт", "Ctrl+Alt+Z — скасувати   ·   Shift+Super+N — ніколи не виправляти це слово"}},
    {{Kind::applied, "a", "b", "ignored", std::nullopt, std::nullopt}, {"a → b", ""}, {"a → b", ""}},
    {{Kind::hint, "ghbdsn ", "привіт ", "", ctrlAltK, std::nullopt},
     {"correct ghbdsn  to привіт ?", "Ctrl+Alt+K — correct it"},
     {"виправити ghbdsn  на привіт ?", "Ctrl+Alt+K — виправити"}},
    {{Kind::appliedNoUndo, "x", "y", "", ctrlAltZ, std::nullopt}, {"x → y", ""}, {"x → y", ""}},
    {{Kind::appliedNoUndo, "x", "y", "Pasted 1 of 3", ctrlAltZ, shiftSuperN},
     {"Pasted 1 of 3", ""},
     {"Pasted 1 of 3", ""}},
    {{Kind::refused, "x", "y", "nothing to correct", ctrlAltZ, std::nullopt},
     {"nothing to correct", ""},
     {"nothing to correct", ""}},
};

TEST(HUDPlate, LinesAndLinuxChordNamesPerKind) {
  for (const auto& row : plateRows) EXPECT_EQ(HUDPlate::of(row.model), row.english) << row.model.kind;
}

TEST(HUDPlate, LinesInUkrainian) {
  // Must be alive while the plates are built: the same calls that gave English above read the
  // Ukrainian texts through it.
  test::UkrainianMessages uk;
  ASSERT_TRUE(uk.ok());
  for (const auto& row : plateRows) EXPECT_EQ(HUDPlate::of(row.model), row.ukrainian) << row.model.kind;
}

TEST(DisplayExcerpt, ShowsLineFeedsAndCutsAfter28Characters) {
  // The ellipsis comes on top of the 28 characters, so a cut text shows 29. The Cyrillic letters
  // take two bytes each in UTF-8, so a limit counted in bytes would cut that row after 14 letters.
  const std::pair<std::string, std::string> rows[] = {
      {"", ""},
      {"abcdefghijklmnopqrstuvwxyz01", "abcdefghijklmnopqrstuvwxyz01"},    // 28: whole
      {"abcdefghijklmnopqrstuvwxyz012", "abcdefghijklmnopqrstuvwxyz01…"},  // 29: cut
      {"two\nlines", "two⏎lines"},
      {"ґїєґїєґїєґїєґїєґїєґїєґїєґїєґїє", "ґїєґїєґїєґїєґїєґїєґїєґїєґїєґ…"},  // characters, not bytes
      {"e\u0301e\u0301", "e\u0301e\u0301"},                                 // clusters count once
  };
  for (const auto& [text, shown] : rows) EXPECT_EQ(DisplayExcerpt::of(text), shown) << text;
}

}  // namespace
}  // namespace morvelt::app
