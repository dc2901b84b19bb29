#pragma once
// "--chord-probe [--trials N] [--gaps ms,ms,...] [--out folder]": measures the pause the text
// injector leaves after its Shift+Left selection chord, before letting go of Shift
// (`Gaps::afterChord`). For each pause it types a seed into the front application's focused
// text field, selects it with the injector's real selection plan and types a marker over it,
// reads the field back through the accessibility bus and counts whether the marker replaced
// the seed, landed beside it (the selection did not take) or something else happened. Where an
// input method stands in the target's key path the program types a key at a time, each once the
// field shows the one before (the text applier's stepped route): the probe then types its seed
// and marker that way, and the pause does not apply. Rows go to "<folder>/afterchord.tsv", also
// when the 30 ms control failed (marked so), the whole output to
// "<folder>/afterchord-transcript.log".
//
// It types only into applications that neither the shipped nor the user's own profiles
// exclude or limit to hints, never into a password field (secure input, the field's role),
// and only once the user has let go of Shift, Ctrl, Alt and Super (a held key would turn the
// typed letters into shortcuts of the target). The field keeps what the probe typed.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "KeyTapCore/ProfileTable.h"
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

using ChordProbeEnvironment = TypingProbeEnvironment;

// "--chord-probe" with the arguments after the option; gives the exit status: 0 after a run
// whose rows were written, 1 without a permission or when the results file cannot be written,
// 2 when there is nothing to measure, the target is refused or the 30 ms control failed.
int runChordProbe(std::span<const std::string> arguments, ConsoleOutput& out, const ChordProbeEnvironment& environment);

namespace ChordProbe {

inline constexpr std::string_view seed = "zzqqzz";
inline constexpr std::string_view marker = "XXWWXX";
inline constexpr std::string_view defaultOutputDirectory = "docs/results";
inline constexpr std::int64_t defaultTrials = 20;
inline constexpr std::uint64_t controlGap = 30'000'000;
inline const std::vector<std::uint64_t> defaultGaps{0, 1'000'000, 8'000'000, 30'000'000};

// The outcome of one trial.
struct Attempt {
  enum class Kind : std::uint8_t { replaced, inserted, other };
  Kind kind = Kind::other;
  std::string reason;  // other
  friend bool operator==(const Attempt&, const Attempt&) = default;
};

// The counts of one pause.
struct PauseResult {
  std::uint64_t gap = 0;
  std::int64_t passed = 0;
  std::int64_t inserted = 0;
  std::int64_t other = 0;
  friend bool operator==(const PauseResult&, const PauseResult&) = default;
};

// The front application's id and version, "?" for what is unknown.
struct Surface {
  std::string id = "?";
  std::string version = "?";
  // "keys" (the chord with the pause measured) or "stepped" (an input method in the key path).
  std::string route = "keys";
};

// The pauses of "--gaps" in nanoseconds, in the order given: pieces that are not a finite,
// non-negative decimal number are skipped.
[[nodiscard]] std::vector<std::uint64_t> gaps(std::string_view value);
// A read-back text described by its shape and what it ends with, never by its content.
[[nodiscard]] std::string readBack(std::string_view text);
// "  afterChord    8.0 мс: 20/20 заміна, 0 вставка, 0 інше".
[[nodiscard]] std::string resultLine(const PauseResult& result, std::int64_t trials);
// "    8.0 мс: безпечно на цій поверхні" or "НЕ безпечно — 3 невдач".
[[nodiscard]] std::string verdictLine(const PauseResult& result, std::int64_t trials);
// The tab-separated rows of a run, with the header line when the file is new; `control` says
// whether the 30 ms control passed ("ok", "failed", "-" without one).
[[nodiscard]] std::string rows(const std::vector<PauseResult>& results, std::int64_t trials, const Surface& surface,
                               std::string_view control, bool withHeader);
// "2026-09-24T12:30:00Z" for milliseconds since 1970.
[[nodiscard]] std::string isoTimestamp(std::int64_t wallMilliseconds);

}  // namespace ChordProbe

}  // namespace morvelt::console
