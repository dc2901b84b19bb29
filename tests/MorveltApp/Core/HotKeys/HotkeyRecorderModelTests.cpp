// What a key press means while a chord is recorded, and the editing chords of our windows.

#include <gtest/gtest.h>

#include "MorveltApp/Core/HotKeys/EditChord.h"
#include "MorveltApp/Core/HotKeys/HotkeyRecorderModel.h"
#include "MorveltApp/Core/UkrainianMessages.h"

namespace morvelt::app {
namespace {

using Outcome = HotkeyRecorderModel::Outcome;
using Reason = HotkeyConflict::InvalidReason;

// Flag bits as they arrive with a key press. A recorded binding uses different, smaller values:
// kOption is 0x80000 here but is recorded as 0x800, and kControl is 0x40000 but is recorded as
// 0x1000.
constexpr std::uint64_t kCaps = 0x10000;
constexpr std::uint64_t kShift = 0x20000;
constexpr std::uint64_t kControl = 0x40000;
constexpr std::uint64_t kOption = 0x80000;
constexpr std::uint64_t kCommand = 0x100000;
constexpr std::uint64_t kFunction = 0x800000;
constexpr std::uint64_t kKeypad = 0x200000;

constexpr std::uint16_t kK = 40;
constexpr std::uint16_t kEscape = 53;
constexpr std::uint16_t kDelete = 51;
constexpr std::uint16_t kForwardDelete = 117;

// Escape and the two delete keys have their special meaning only without modifiers. With Shift
// alone they are rejected like a letter, and with Control or Option they are recorded as ordinary
// chords.
TEST(HotkeyRecorderModel, InterpretsEveryKindOfPress) {
  struct Row {
    std::uint16_t key;
    std::uint64_t flags;
    Outcome expected;
  };
  // Caps lock, function and keypad bits do not count as modifiers and are left out of the recorded
  // value, so caps lock with Control gives just 0x1000. All four real modifiers give 0x1000 +
  // 0x800 + 0x300 = 0x1B00, where 0x300 is Shift and Command together.
  const Row rows[] = {
      {kEscape, 0, Outcome::cancelled()},
      {kDelete, 0, Outcome::cleared()},
      {kForwardDelete, 0, Outcome::cleared()},
      {kK, 0, Outcome::rejected(Reason::noModifier)},
      {kK, kCaps | kFunction | kKeypad, Outcome::rejected(Reason::noModifier)},
      {kK, kShift, Outcome::rejected(Reason::shiftOnly)},
      {kEscape, kShift, Outcome::rejected(Reason::shiftOnly)},
      {kDelete, kShift, Outcome::rejected(Reason::shiftOnly)},
      {kEscape, kOption, Outcome::recorded({kEscape, 0x800})},
      {kDelete, kControl, Outcome::recorded({kDelete, 0x1000})},
      {kK, kShift | kCommand, Outcome::recorded({kK, 0x300})},
      {kK, kCaps | kControl, Outcome::recorded({kK, 0x1000})},
      {kK, kControl | kOption | kShift | kCommand, Outcome::recorded({kK, 0x1B00})},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(HotkeyRecorderModel::interpret(row.key, row.flags), row.expected)
        << row.key << " " << std::hex << row.flags;
  }
}

// Nothing is shown until a real modifier is held, so caps lock alone gives nullopt. The names come
// in a fixed order: Command with Shift reads "Shift+Super+…" whichever way the flags are combined.
TEST(HotkeyRecorderModel, ShowsTheModifiersHeldSoFarWithLinuxNames) {
  EXPECT_EQ(HotkeyRecorderModel::partial(0), std::nullopt);
  EXPECT_EQ(HotkeyRecorderModel::partial(kCaps), std::nullopt);
  EXPECT_EQ(HotkeyRecorderModel::partial(kControl | kOption), "Ctrl+Alt+…");
  EXPECT_EQ(HotkeyRecorderModel::partial(kShift), "Shift+…");
  EXPECT_EQ(HotkeyRecorderModel::partial(kCommand | kShift), "Shift+Super+…");
}

TEST(HotkeyRecorderModel, ThePromptIsLocalised) { EXPECT_EQ(HotkeyRecorderModel::prompt(), "press a chord…"); }

TEST(EditChord, TakesTheTypedLetterElseThePosition) {
  using Action = EditChord::Action;
  struct Row {
    std::uint16_t key;
    std::uint64_t flags;
    const char* characters;
    std::optional<Action> expected;
  };
  // A typed Latin letter decides, in either case. Any other letter falls back to the key's
  // position, so the Cyrillic "с" on key 8 copies because of the key and not because it looks like
  // a Latin c. Shift is accepted only to turn undo into redo, caps lock is ignored, and adding
  // Control or Option means no action at all.
  const Row rows[] = {
      {7, kCommand, "x", Action::cut},
      {7, kCommand, "ч", Action::cut},  // Ukrainian layout: the position decides
      {8, kCommand, "с", Action::copy},
      {9, kCommand, "м", Action::paste},
      {0, kCommand, "ф", Action::selectAll},
      {6, kCommand, "я", Action::undo},
      {6, kCommand | kShift, "я", Action::redo},
      {6, kCommand | kShift | kCaps, "Z", Action::redo},
      {9, kCommand, "k", std::nullopt},    // a Latin layout whose key 9 types k: that letter decides
      {47, kCommand, "v", Action::paste},  // and a v elsewhere is the paste key
      {8, kCommand | kOption, "c", std::nullopt},
      {8, kControl, "c", std::nullopt},
      {8, kControl | kCommand, "c", std::nullopt},
      {7, kCommand | kShift, "x", std::nullopt},
      {40, kCommand, "л", std::nullopt},  // no position for K
  };
  for (const Row& row : rows) {
    EXPECT_EQ(EditChord::action(row.key, row.flags, row.characters), row.expected) << row.key << " " << row.characters;
  }
}

}  // namespace
}  // namespace morvelt::app
