#pragma once
// The decisions of paste-back: whether a paste may write to the pasteboard, whether the paste
// key may be posted afterwards, the outcome with one sentence per reason for falling back to a
// copy, and the wait for the user's modifier keys to be released.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "ClipCore/PasteKey.h"
#include "Platform/Clipboard/Pasteboard.h"

namespace morvelt::clip {

enum class PasteDegradeReason : std::uint8_t {
  noAccessibility,
  noPostEventAccess,
  secureInput,
  pasteboardWriteNotObserved,
  pasteboardDenied,
  noHostApp,
  modifiersHeld,
  // The key went, and the target took nothing of the clipboard (a key that does not paste there).
  notTaken,
};

inline constexpr std::array<PasteDegradeReason, 8> allPasteDegradeReasons{
    PasteDegradeReason::noAccessibility,  PasteDegradeReason::noPostEventAccess,
    PasteDegradeReason::secureInput,      PasteDegradeReason::pasteboardWriteNotObserved,
    PasteDegradeReason::pasteboardDenied, PasteDegradeReason::noHostApp,
    PasteDegradeReason::modifiersHeld,    PasteDegradeReason::notTaken};

// The raw value: the case's name.
std::string_view rawValue(PasteDegradeReason reason) noexcept;
std::optional<PasteDegradeReason> pasteDegradeReason(std::string_view raw) noexcept;
// The user's sentence, localised. Where it tells the user to paste by hand it names `chord`,
// the key the target pastes with ("Ctrl+V", "Ctrl+Shift+V" in a terminal).
std::string message(PasteDegradeReason reason, std::string_view chord);
inline std::ostream& operator<<(std::ostream& os, PasteDegradeReason r) { return os << rawValue(r); }

struct PasteOutcome {
  bool pasted = false;
  std::optional<PasteDegradeReason> reason;  // when copied only
  // The key the target pastes with, when it was looked up before the paste stopped: the one the
  // user presses to paste by hand (Shift+Insert in xterm, Ctrl+V in most).
  std::optional<PasteKey> key;

  static PasteOutcome pastedOutcome() { return {true, std::nullopt, std::nullopt}; }
  static PasteOutcome copiedOnly(PasteDegradeReason r, std::optional<PasteKey> key = std::nullopt) {
    return {false, r, key};
  }
  [[nodiscard]] bool isPasted() const noexcept { return pasted; }
  friend bool operator==(const PasteOutcome&, const PasteOutcome&) = default;
  friend std::ostream& operator<<(std::ostream& os, const PasteOutcome& o) {
    if (o.pasted) return os << "pasted";
    os << "copiedOnly(" << (o.reason ? rawValue(*o.reason) : "nil");
    if (o.key) os << ", " << *o.key;
    return os << ")";
  }
};

namespace PastePreflight {

struct Conditions {
  PasteboardAccess accessBehavior = PasteboardAccess::default_;
  bool axTrusted = false;
  bool canPostEvents = false;
  bool secureInput = false;
  bool hasHostApp = false;
  bool modifiersClear = false;
  friend bool operator==(const Conditions&, const Conditions&) = default;
};

// `ask` and `alwaysDeny` refuse: a paste never makes the system ask the user.
std::optional<PasteDegradeReason> beforeWriting(const Conditions& conditions) noexcept;
// Nothing when the key may be posted.
std::optional<PasteDegradeReason> beforePosting(const Conditions& conditions) noexcept;

}  // namespace PastePreflight

enum class HeldModifier : std::uint8_t { cmd, shift, alt, ctrl };
inline constexpr std::array<HeldModifier, 4> allHeldModifiers{HeldModifier::cmd, HeldModifier::shift, HeldModifier::alt,
                                                              HeldModifier::ctrl};
std::string_view rawValue(HeldModifier modifier) noexcept;
std::optional<HeldModifier> heldModifier(std::string_view raw) noexcept;
std::uint64_t eventFlag(HeldModifier modifier) noexcept;
// One case per set bit, in the order command, shift, option, control.
std::vector<HeldModifier> heldModifiers(std::uint64_t flags);

namespace ModifierWait {

inline constexpr std::chrono::milliseconds poll{16};
inline constexpr std::chrono::milliseconds limit{2000};
// Shift, control, option and command; Caps Lock does not count.
inline constexpr std::uint64_t watched = 0x1E0000;

struct Result {
  bool cleared = false;
  std::chrono::milliseconds waited{0};  // the sum of the pauses taken
  std::vector<HeldModifier> held;       // at the last read; empty when cleared
  friend bool operator==(const Result&, const Result&) = default;
};

using Flags = std::function<std::uint64_t()>;
using Sleep = std::function<void(std::chrono::milliseconds)>;

// Reads the flags, then pauses and reads again while a watched modifier is held and the
// pauses add up to less than `limit`.
Result wait(const Flags& flags, const Sleep& sleep, std::chrono::milliseconds limit_ = limit,
            std::chrono::milliseconds poll_ = poll);
bool clear(const Flags& flags, const Sleep& sleep, std::chrono::milliseconds limit_ = limit,
           std::chrono::milliseconds poll_ = poll);

}  // namespace ModifierWait

}  // namespace morvelt::clip
