#pragma once
// What becomes of one correction the live tap hands over, decided in a fixed order: without the
// engine nothing happens; the spelling lexicon may veto the word; the caret must be as certain
// as the application needs (high for one without a profile, medium otherwise); then the
// correction is applied at once (when forced, or when the level and the application's rule
// allow it for its margin) or offered in the heads-up display, which a medium confidence
// allows only where the application's selection is read back before typing. An application set
// to hints is offered every word its caret check allows (a terminal's while it is fresh) and
// typed into only when the offer is taken. A word applied unasked whose replacement would show
// past `shownBound` from the key that ended it is left as typed: the typist is not held for it.
// Pure.

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string_view>

#include "KeyTapCore/AppPolicyBits.h"
#include "KeyTapCore/CaretProbe.h"
#include "LayoutCore/AggressivenessLevel.h"

namespace morvelt::app {

struct LiveInjection {
  enum class Step : std::uint8_t {
    refuseNoEngine,     // no text applier or layout snapshot yet
    refuseLexiconVeto,  // the typed word is a word of its own language
    refuseConfidence,   // the caret is less certain than the application needs
    apply,              // typed over the word now
    offer,              // offered in the heads-up display
    refuseOffer,        // an offer on a medium confidence where the selection is not read back
    refuseSlowField,    // applied unasked, the replacement would show past the bound
  };

  // From the key that ended a word going down to its replacement shown, the user's keys held
  // meanwhile: past it the word is left as typed. What a desktop beside busy loops keeps; the
  // 300 ms a quiet one keeps is not told apart (nothing the program measures tells a quiet
  // desktop from a field that is slow of its own).
  static constexpr std::chrono::milliseconds shownBound{1000};

  struct Facts {
    bool engineReady = true;
    bool vetoed = false;
    // Read only when the first two let the correction through.
    keytap::InjectionConfidence confidence = keytap::InjectionConfidence::abort;
    keytap::AppPolicyBits policy;
    bool force = false;
    const layout::AggressivenessLevel* level = nullptr;
    double margin = 0;
    // When the replacement would show, from the key that ended the word going down: the time
    // passed and what the typing is expected to take (nothing where it is not waited for).
    std::optional<std::chrono::nanoseconds> shownAfter;
  };

  [[nodiscard]] static Step decide(const Facts& facts) noexcept;
  // Whether the word is left as typed before its caret is read, by the facts known then (all but
  // the confidence): applied unasked, and the time passed with what the typing is expected to
  // take is past the bound already; the read would only add to the typist's wait.
  [[nodiscard]] static bool slowBeforeRead(const Facts& facts) noexcept;
  // A terminal's policy, whatever its application's profile says: hint-only, and known (the
  // confidence a terminal allows is all it ever has: its screen is no text field to read back).
  // An application the user switched off stays off.
  [[nodiscard]] static keytap::AppPolicyBits asTerminal(keytap::AppPolicyBits policy) noexcept;
};

[[nodiscard]] std::string_view rawName(LiveInjection::Step step) noexcept;
std::ostream& operator<<(std::ostream& os, LiveInjection::Step step);

}  // namespace morvelt::app
