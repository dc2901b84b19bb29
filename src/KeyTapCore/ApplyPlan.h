#pragma once
// A replacement written as data before anything is posted: select the characters before the
// caret with Shift and Left arrow, then type the replacement as one key event carrying the
// whole text. The builders refuse every replacement or span outside their limits.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "KeyTapCore/EventTag.h"
#include "Platform/Keyboard/KeyCodes.h"
#include "Platform/Base/Result.h"

namespace morvelt::keytap {

inline constexpr std::uint16_t vkBackspace = 51;
inline constexpr std::uint16_t vkLeftArrow = keyboard::vkLeftArrow;
inline constexpr std::uint16_t vkRightArrow = keyboard::vkRightArrow;
inline constexpr std::uint16_t vkF13 = 105;
inline constexpr std::uint16_t vkUnicodeCarrier = 0;
inline constexpr std::int64_t maxReplacementUTF16 = 512;
inline constexpr std::int64_t maxSelectionGraphemes = 64;

// The pauses of a plan, in nanoseconds.
struct Gaps {
  std::uint64_t downUp = 1'000'000;       // between a key's down and up
  std::uint64_t keyToKey = 0;             // between two Left-arrow presses
  std::uint64_t phase = 0;                // after the Shift release
  std::uint64_t afterChord = 30'000'000;  // after the last Left arrow, before the Shift release

  static constexpr Gaps defaults() noexcept { return Gaps{}; }
  // The pauses on X11: the server hands every client its key events in order, each with the
  // modifiers and the group it was made with, so a key's down and up and the selecting arrows
  // need no pause between them; a short one after the selection is kept for applications that
  // handle the selection apart from the keys. The defaults' 30 ms after the chord are for
  // desktops that read the modifiers apart from the keys.
  static constexpr Gaps x11() noexcept { return Gaps{0, 0, 0, 5'000'000}; }
  friend constexpr bool operator==(const Gaps&, const Gaps&) = default;
};

// One step of a plan.
struct SyntheticEvent {
  enum class Kind : std::uint8_t { flagsChanged, key, unicode, gap };
  Kind kind = Kind::gap;
  std::uint64_t flags = 0;        // flagsChanged, key
  std::uint16_t keyCode = 0;      // key, unicode (the carrier)
  std::string text;               // unicode
  std::uint64_t nanoseconds = 0;  // gap

  static SyntheticEvent flagsChange(std::uint64_t flags) { return {Kind::flagsChanged, flags, 0, {}, 0}; }
  static SyntheticEvent key(std::uint16_t code, std::uint64_t flags) { return {Kind::key, flags, code, {}, 0}; }
  static SyntheticEvent unicode(std::string text, std::uint16_t carrier) {
    return {Kind::unicode, 0, carrier, std::move(text), 0};
  }
  static SyntheticEvent gap(std::uint64_t ns) { return {Kind::gap, 0, 0, {}, ns}; }
  friend bool operator==(const SyntheticEvent&, const SyntheticEvent&) = default;
};

struct ApplyPlan {
  std::vector<SyntheticEvent> events;
  InjectionSubsystem subsystem = InjectionSubsystem::correction;
  std::int32_t expectedFrontPID = 0;
  std::int64_t selectionGraphemes = 0;
  std::string replacement;
  friend bool operator==(const ApplyPlan&, const ApplyPlan&) = default;
};

// Why no plan was made.
struct PlanError {
  enum class Kind : std::uint8_t {
    replacementTooLong,  // utf16Length
    spanNotOneToOne,     // graphemes, utf16Length
    selectionTooLong,    // graphemes
    replacementContainsLineBreak,
    emptyReplacement,
  };
  Kind kind = Kind::emptyReplacement;
  std::int64_t graphemes = 0;
  std::int64_t utf16Length = 0;

  static constexpr PlanError replacementTooLong(std::int64_t u16) noexcept {
    return {Kind::replacementTooLong, 0, u16};
  }
  static constexpr PlanError spanNotOneToOne(std::int64_t g, std::int64_t u16) noexcept {
    return {Kind::spanNotOneToOne, g, u16};
  }
  static constexpr PlanError selectionTooLong(std::int64_t g) noexcept { return {Kind::selectionTooLong, g, 0}; }
  static constexpr PlanError replacementContainsLineBreak() noexcept {
    return {Kind::replacementContainsLineBreak, 0, 0};
  }
  static constexpr PlanError emptyReplacement() noexcept { return {Kind::emptyReplacement, 0, 0}; }

  // The case name with its payload, e.g. "selectionTooLong(65)".
  [[nodiscard]] std::string describe() const;
  friend constexpr bool operator==(const PlanError&, const PlanError&) = default;
};

struct ReplacementWritability {
  enum class Kind : std::uint8_t { tooLong, writable, hasLineBreak };
  Kind kind = Kind::writable;
  std::int64_t utf16Length = 0;  // tooLong
  friend constexpr bool operator==(const ReplacementWritability&, const ReplacementWritability&) = default;
};

// Whether a text can be typed as one replacement: no line break, at most 512 UTF-16 units.
ReplacementWritability writability(std::string_view replacement);

namespace ApplyPlanBuilder {

// Selects `selecting` (the text just before the caret) and types `replacement` over it.
Result<ApplyPlan, PlanError> mechanismB(std::string_view replacement, std::string_view selecting,
                                        std::int64_t selectionLimit, const Gaps& gaps, InjectionSubsystem subsystem,
                                        std::int32_t frontPID);
// Erases `erasing` (the text just before the caret) with one Backspace press per character,
// then types `replacement`: for applications where Shift and the arrow keys select nothing (a
// terminal hands them to the program running in it as escape sequences).
Result<ApplyPlan, PlanError> erasing(std::string_view replacement, std::string_view erasing, std::int64_t limit,
                                     InjectionSubsystem subsystem, std::int32_t frontPID);
// Selects `count` characters after the caret with Shift and the Right arrow and erases them with
// one Backspace press: what an editor put after the caret on its own (a closing bracket).
ApplyPlan erasingAfter(std::int64_t count, const Gaps& gaps, InjectionSubsystem subsystem, std::int32_t frontPID);
// Only selects `selecting`.
Result<ApplyPlan, PlanError> selection(std::string_view selecting, std::int64_t selectionLimit, const Gaps& gaps,
                                       InjectionSubsystem subsystem, std::int32_t frontPID);
// One Right-arrow press: collapses a selection; with `more`, that many further presses.
ApplyPlan collapse(InjectionSubsystem subsystem, std::int32_t frontPID, std::int64_t more = 0);
// Puts `count` Left-arrow presses before the plan: the caret steps back over characters that
// are to stay where they are (the space that ended a word, still held down perhaps).
void stepLeftFirst(ApplyPlan& plan, std::int64_t count);
// Puts `count` Right-arrow presses after the plan: the caret steps back over them.
void stepRightAfter(ApplyPlan& plan, std::int64_t count);

}  // namespace ApplyPlanBuilder

}  // namespace morvelt::keytap
