#pragma once
// "--selection-check [--runs N] [--length N] [--out file]": whether an application reports a
// selection made with Shift+Left back through the accessibility bus promptly, exactly and
// stably, so that it may carry the verifiedSelection policy bit. It selects the word before
// the caret of the front application's focused text field several times, waits for the
// selection to appear, compares it with the text that stood before the caret, reads it once
// more a moment later, and collapses it again with one Right arrow. It never types text, and
// prints no character of the field, only counts and times. It refuses applications that the
// shipped or the user's own profiles exclude or limit to hints, and password fields.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "KeyTapCore/ProfileTable.h"
#include "KeyTapCore/SelectionReader.h"
#include "KeyTapCore/TextApplier.h"
#include "MorveltApp/Console/Console.h"
#include "MorveltApp/Console/TypingProbeEnvironment.h"
#include "Platform/Accessibility/AccessibilityReader.h"
#include "Platform/Base/Clock.h"
#include "Platform/Base/Result.h"
#include "Platform/Keyboard/KeyEventPoster.h"
#include "Platform/Session/FrontApplication.h"
#include "Platform/Session/InputPermissions.h"
#include "Platform/Session/SecureInput.h"

namespace morvelt::console {

using SelectionCheckEnvironment = TypingProbeEnvironment;

// "--selection-check" with the arguments after the option; gives the exit status: 0 when the
// application is suitable, 1 when it is not or a permission is missing, 2 when the check could
// not start (bad options, no target, a refused target, no event source).
int runSelectionCheck(std::span<const std::string> arguments, ConsoleOutput& out,
                      const SelectionCheckEnvironment& environment);

namespace SelectionCheck {

// Why the expected selection cannot be built from the field.
struct ExpectationFailure {
  enum class Kind : std::uint8_t { fewerCharacters, longerThanLimit, endsWithLineBreak, noWordAtEnd, notOneUnit };
  Kind kind = Kind::noWordAtEnd;
  std::int64_t count = 0;  // fewerCharacters, longerThanLimit
  friend bool operator==(const ExpectationFailure&, const ExpectationFailure&) = default;
};

// Why the application is not suitable.
struct Reason {
  enum class Kind : std::uint8_t { tooFewRuns, didNotMatch, timedOut, tooSlow, notStable };
  Kind kind = Kind::tooFewRuns;
  std::int64_t number = 0;      // the count of runs (tooFewRuns), else the run number
  std::uint64_t elapsedNS = 0;  // tooSlow
  friend bool operator==(const Reason&, const Reason&) = default;
};

// One run: characters selected, how the wait for the selection ended, and for a matched run
// whether the second read gave the same text.
struct Run {
  std::int64_t selected = 0;
  keytap::SelectionWait::Outcome outcome;
  std::optional<bool> stillMatched;
  friend bool operator==(const Run&, const Run&) = default;
};

// Suitable (nothing), or the first reason against.
using Verdict = std::optional<Reason>;

inline constexpr std::int64_t minimumRuns = 5;
inline constexpr std::uint64_t ceilingNS = 2'000'000'000;
inline constexpr std::uint64_t intervalNS = 5'000'000;
inline constexpr std::uint64_t settleNS = 50'000'000;
inline constexpr std::uint64_t secondReadBudgetNS = 250'000'000;
// The ceiling the injector itself waits for a selection.
inline constexpr std::uint64_t productCeilingNS = keytap::SelectionWait::ceilingNS;

// The text the selection should equal: the word before the caret with the blanks after it,
// or the last `length` characters.
[[nodiscard]] Result<std::string, ExpectationFailure> expected(std::string_view value,
                                                               std::optional<std::int64_t> length);
[[nodiscard]] std::string describe(const ExpectationFailure& failure);
[[nodiscard]] std::string describe(const Reason& reason);
[[nodiscard]] std::string line(const Run& run, std::size_t index, std::size_t of);
[[nodiscard]] Verdict verdict(const std::vector<Run>& runs);
[[nodiscard]] std::string verdictLine(std::string_view bundleID, const std::vector<Run>& runs);

}  // namespace SelectionCheck

}  // namespace morvelt::console
