#pragma once
// The keyboard tap's vocabulary and its classifier: one raw event in, one decision out.

#include <cstdint>
#include <string>
#include <string_view>

#include "KeyTapCore/AppPolicyBits.h"
#include "LayoutCore/KeyStroke.h"
#include "Platform/Keyboard/KeyEvents.h"

namespace morvelt::keytap {

// How the system switched the tap off.
enum class TapDisable : std::uint8_t { timeout, userInput };
std::string_view name(TapDisable disable) noexcept;

// One key press as the tap keeps it.
struct TypedKey {
  std::uint16_t keyCode = 0;
  std::uint32_t keyboardType = 0;
  std::uint64_t flags = 0;
  std::uint64_t timestampNS = 0;

  // The engine's keystroke: the key code with shift (2) and caps lock (4) only.
  [[nodiscard]] constexpr layout::KeyStroke keyStroke() const noexcept {
    std::uint8_t mod = 0;
    if ((flags & EventFlags::shift) != 0) mod |= layout::KeyStroke::shiftBit;
    if ((flags & EventFlags::capsLock) != 0) mod |= layout::KeyStroke::capsLockBit;
    return layout::KeyStroke{keyCode, mod};
  }
  friend constexpr bool operator==(const TypedKey&, const TypedKey&) = default;
};

// Why the word being typed is dropped.
class InvalidationReason {
 public:
  enum class Kind : std::uint8_t {
    caretKey,       // with the key code
    structuralKey,  // with the key code
    tapDisabled,    // with how
    mouseDown,
    commandKey,
    appSwitch,
    focusChange,
    secureInput,
    appExcluded,
    idleExpiry,
    overflow,
    paused,
    corrected,
    screenLock,
    inputSourceChanged,
    wordBoundary,
    deletedBeyondBuffer,
    keysAhead,   // a key the user typed after the word's end reached the application before the hold
    keysUnheld,  // the user's keys could not be held back from the replacement
  };

  static constexpr InvalidationReason caretKey(std::uint16_t keyCode) noexcept { return {Kind::caretKey, keyCode}; }
  static constexpr InvalidationReason structuralKey(std::uint16_t keyCode) noexcept {
    return {Kind::structuralKey, keyCode};
  }
  static constexpr InvalidationReason tapDisabled(TapDisable how) noexcept {
    return {Kind::tapDisabled, static_cast<std::uint16_t>(how)};
  }
  // A reason without a value; `kind` must not be one of the three above.
  static constexpr InvalidationReason of(Kind kind) noexcept { return {kind, 0}; }
  static constexpr InvalidationReason mouseDown() noexcept { return of(Kind::mouseDown); }
  static constexpr InvalidationReason commandKey() noexcept { return of(Kind::commandKey); }
  static constexpr InvalidationReason appSwitch() noexcept { return of(Kind::appSwitch); }
  static constexpr InvalidationReason focusChange() noexcept { return of(Kind::focusChange); }
  static constexpr InvalidationReason secureInput() noexcept { return of(Kind::secureInput); }
  static constexpr InvalidationReason appExcluded() noexcept { return of(Kind::appExcluded); }
  static constexpr InvalidationReason idleExpiry() noexcept { return of(Kind::idleExpiry); }
  static constexpr InvalidationReason overflow() noexcept { return of(Kind::overflow); }
  static constexpr InvalidationReason paused() noexcept { return of(Kind::paused); }
  static constexpr InvalidationReason corrected() noexcept { return of(Kind::corrected); }
  static constexpr InvalidationReason screenLock() noexcept { return of(Kind::screenLock); }
  static constexpr InvalidationReason inputSourceChanged() noexcept { return of(Kind::inputSourceChanged); }
  static constexpr InvalidationReason wordBoundary() noexcept { return of(Kind::wordBoundary); }
  static constexpr InvalidationReason deletedBeyondBuffer() noexcept { return of(Kind::deletedBeyondBuffer); }
  static constexpr InvalidationReason keysAhead() noexcept { return of(Kind::keysAhead); }
  static constexpr InvalidationReason keysUnheld() noexcept { return of(Kind::keysUnheld); }

  [[nodiscard]] constexpr Kind kind() const noexcept { return kind_; }
  // The key code of caretKey and structuralKey; 0 otherwise.
  [[nodiscard]] constexpr std::uint16_t keyCode() const noexcept {
    return kind_ == Kind::caretKey || kind_ == Kind::structuralKey ? value_ : 0;
  }
  // How the tap was disabled (tapDisabled only).
  [[nodiscard]] constexpr TapDisable disable() const noexcept { return static_cast<TapDisable>(value_); }

  // The case name, as logs show it ("caretKey").
  [[nodiscard]] std::string_view name() const noexcept;
  // The case name with its value ("caretKey(123)", "tapDisabled(timeout)").
  [[nodiscard]] std::string description() const;

  friend constexpr bool operator==(const InvalidationReason&, const InvalidationReason&) = default;

 private:
  constexpr InvalidationReason(Kind kind, std::uint16_t value) noexcept : kind_(kind), value_(value) {}
  Kind kind_;
  std::uint16_t value_;
};

// What the monitor does with one event.
struct TapAction {
  enum class Kind : std::uint8_t { reenableTap, clearBuffer, buffer, deleteBackward, boundary, ignoreOwn, pass };

  Kind kind = Kind::pass;
  TapDisable disable = TapDisable::timeout;                                                 // reenableTap
  InvalidationReason reason = InvalidationReason::of(InvalidationReason::Kind::mouseDown);  // clearBuffer
  TypedKey key;  // buffer, deleteBackward, boundary

  static constexpr TapAction reenableTap(TapDisable how) noexcept {
    TapAction a;
    a.kind = Kind::reenableTap;
    a.disable = how;
    return a;
  }
  static constexpr TapAction clearBuffer(InvalidationReason why) noexcept {
    TapAction a;
    a.kind = Kind::clearBuffer;
    a.reason = why;
    return a;
  }
  static constexpr TapAction withKey(Kind kind, TypedKey key) noexcept {
    TapAction a;
    a.kind = kind;
    a.key = key;
    return a;
  }
  static constexpr TapAction ignoreOwn() noexcept { return simple(Kind::ignoreOwn); }
  static constexpr TapAction pass() noexcept { return simple(Kind::pass); }

  // Equality compares the case and its payload only.
  friend constexpr bool operator==(const TapAction& a, const TapAction& b) noexcept {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
      case Kind::reenableTap: return a.disable == b.disable;
      case Kind::clearBuffer: return a.reason == b.reason;
      case Kind::buffer:
      case Kind::deleteBackward:
      case Kind::boundary: return a.key == b.key;
      case Kind::ignoreOwn:
      case Kind::pass: return true;
    }
    return false;
  }
  [[nodiscard]] std::string description() const;

 private:
  static constexpr TapAction simple(Kind kind) noexcept {
    TapAction a;
    a.kind = kind;
    return a;
  }
};

// The nine caret keys (arrows, home, end, page up and down, forward delete) and the four
// structural keys (escape, tab, return, keypad enter).
bool isCaretKeyCode(std::uint16_t keyCode) noexcept;
bool isStructuralKeyCode(std::uint16_t keyCode) noexcept;

// Classifies one event of the tap. Pure: no state, no allocation, no lock.
TapAction classify(std::uint32_t type, std::int64_t srcPID, std::int64_t userData, std::int64_t ownPID,
                   std::uint16_t keyCode, std::uint64_t flags, std::uint32_t keyboardType, bool autorepeat,
                   std::uint64_t timestampNS, bool secureInputOn, AppPolicyBits policy, bool paused) noexcept;

}  // namespace morvelt::keytap
