#pragma once
// Before a live correction replaces a word in another application: is the caret still right
// after the word that was typed, in the element where typing began? The probe reads it
// through Accessibility; InjectionConfidence turns the reading into a confidence and says
// which one an application needs; RevertGuard decides whether an undo may re-type the text.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "KeyTapCore/AppPolicyBits.h"
#include "KeyTapCore/SelectionReader.h"
#include "Platform/Accessibility/AccessibilityReader.h"

namespace morvelt::keytap {

class InjectionConfidence {
 public:
  enum class Level : std::uint8_t { high, medium, abort };
  static const InjectionConfidence high;
  static const InjectionConfidence medium;
  static const InjectionConfidence abort;
  static constexpr std::chrono::nanoseconds mediumWindow = std::chrono::seconds(2);

  // What the probe saw.
  struct Caret {
    enum class Kind : std::uint8_t { caret, selection, unavailable, zeroZero };
    Kind kind = Kind::unavailable;
    std::int64_t value = 0;  // the caret's location, or the selection's length
    static constexpr Caret at(std::int64_t location) noexcept { return {Kind::caret, location}; }
    static constexpr Caret selection(std::int64_t length) noexcept { return {Kind::selection, length}; }
    static constexpr Caret unavailable() noexcept { return {Kind::unavailable, 0}; }
    static constexpr Caret zeroZero() noexcept { return {Kind::zeroZero, 0}; }
    friend constexpr bool operator==(const Caret& a, const Caret& b) noexcept {
      return a.kind == b.kind && ((a.kind != Kind::caret && a.kind != Kind::selection) || a.value == b.value);
    }
  };

  constexpr explicit InjectionConfidence(Level level) noexcept : level_(level) {}
  [[nodiscard]] constexpr Level level() const noexcept { return level_; }
  [[nodiscard]] std::string_view name() const noexcept;

  static InjectionConfidence judge(const Caret& caret, const std::optional<std::string>& trailing,
                                   std::string_view expected, std::optional<bool> sameElement,
                                   std::chrono::nanoseconds age, bool invalidated, bool routedThroughSelection);
  // high for an application with the unknownApp bit, else medium.
  static InjectionConfidence required(AppPolicyBits policy) noexcept;
  [[nodiscard]] bool meets(InjectionConfidence required) const noexcept;
  // The application does not report where the cursor is: the user is told once.
  static bool caretUnverifiable(AppPolicyBits policy, const Caret& caret, std::optional<bool> sameElement,
                                bool elementFound) noexcept;

  friend constexpr bool operator==(InjectionConfidence, InjectionConfidence) = default;

 private:
  Level level_;
};

inline constexpr InjectionConfidence InjectionConfidence::high{Level::high};
inline constexpr InjectionConfidence InjectionConfidence::medium{Level::medium};
inline constexpr InjectionConfidence InjectionConfidence::abort{Level::abort};

class CaretProbe {
 public:
  enum class AXPath : std::uint8_t { systemWide, perApplication, neither };
  static constexpr float messagingTimeout = 0.25f;

  struct Reading {
    InjectionConfidence::Caret caret;
    std::optional<std::string> trailing;
    std::optional<bool> sameElement;
    // The focused element is a terminal's screen (its accessible role says so): nothing of its
    // text was read, and the caret is unavailable.
    bool terminal = false;
    // The focused element is a control that holds no text (a button, a list): nothing typed
    // there is an edit of a word.
    bool noText = false;
    // The text just after the caret, where it was asked for and read.
    std::optional<std::string> after = std::nullopt;
    friend bool operator==(const Reading&, const Reading&) = default;
  };

  explicit CaretProbe(AccessibilityReader& ax) : ax_(ax) {}
  CaretProbe(const CaretProbe&) = delete;
  CaretProbe& operator=(const CaretProbe&) = delete;

  // Anchors the probe to the focused element; whether one was found.
  bool anchorToFocused(std::optional<std::int32_t> pid);
  void clearAnchor() noexcept { anchor_.reset(); }
  // The caret after `span` UTF-16 units just typed, and those units; with `afterSpan`, as many
  // units after the caret too.
  Reading read(std::int64_t span, std::optional<std::int32_t> pid, std::int64_t afterSpan = 0);
  [[nodiscard]] AXPath lastAXPath() const noexcept { return lastAXPath_; }
  [[nodiscard]] const std::optional<AXElement>& anchor() const noexcept { return anchor_; }
  // The last read, where it found a bare caret: the element read, its process and the caret, as
  // a read of the selection would give them.
  [[nodiscard]] const std::optional<SelectionSnapshot>& lastCaret() const noexcept { return lastCaret_; }

 private:
  std::optional<AXElement> lookup(std::optional<std::int32_t> pid);

  AccessibilityReader& ax_;
  std::optional<AXElement> anchor_;
  AXPath lastAXPath_ = AXPath::neither;
  std::optional<SelectionSnapshot> lastCaret_;
};

// "systemWide", "perApplication", "neither".
std::string_view rawValue(CaretProbe::AXPath path) noexcept;
std::optional<CaretProbe::AXPath> axPath(std::string_view raw) noexcept;

namespace RevertGuard {
enum class Verdict : std::uint8_t { safe, textChanged, unverifiable, tooLate, wrongApplication };
std::string_view name(Verdict verdict) noexcept;
// `age` and `window` in the same unit (the undo passes milliseconds and 15,000).
Verdict judge(std::string_view expected, const std::optional<std::string>& seenBeforeCaret, std::int32_t appliedPID,
              std::optional<std::int32_t> frontPID, std::int64_t age, std::int64_t window);
}  // namespace RevertGuard

}  // namespace morvelt::keytap
