#include "KeyTapCore/Classify.h"

#include <array>

#include <fmt/format.h>

#include "KeyTapCore/EventTag.h"
#include "Platform/Keyboard/KeyEvents.h"

namespace morvelt::keytap {
namespace {

constexpr std::uint64_t commandTypeMask = EventFlags::control | EventFlags::option | EventFlags::command;

// A bit per key code below 128: both sets are constant and need no initialisation.
template <std::size_t N>
constexpr std::uint64_t bitsFor(const std::array<std::uint16_t, N>& codes, bool high) {
  std::uint64_t bits = 0;
  for (auto c : codes) {
    if ((c >= 64) == high) bits |= std::uint64_t{1} << (c % 64);
  }
  return bits;
}
constexpr std::array<std::uint16_t, 9> caretCodes{123, 124, 125, 126, 115, 116, 117, 119, 121};
constexpr std::array<std::uint16_t, 4> structuralCodes{53, 48, 36, 76};
constexpr std::uint64_t caretLow = bitsFor(caretCodes, false);
constexpr std::uint64_t caretHigh = bitsFor(caretCodes, true);
constexpr std::uint64_t structuralLow = bitsFor(structuralCodes, false);
constexpr std::uint64_t structuralHigh = bitsFor(structuralCodes, true);

constexpr bool inSet(std::uint16_t code, std::uint64_t low, std::uint64_t high) noexcept {
  if (code >= 128) return false;
  const std::uint64_t bit = std::uint64_t{1} << (code % 64);
  return ((code < 64 ? low : high) & bit) != 0;
}

}  // namespace

std::string_view name(TapDisable disable) noexcept { return disable == TapDisable::timeout ? "timeout" : "userInput"; }

std::string_view InvalidationReason::name() const noexcept {
  switch (kind_) {
    case Kind::caretKey: return "caretKey";
    case Kind::structuralKey: return "structuralKey";
    case Kind::tapDisabled: return "tapDisabled";
    case Kind::mouseDown: return "mouseDown";
    case Kind::commandKey: return "commandKey";
    case Kind::appSwitch: return "appSwitch";
    case Kind::focusChange: return "focusChange";
    case Kind::secureInput: return "secureInput";
    case Kind::appExcluded: return "appExcluded";
    case Kind::idleExpiry: return "idleExpiry";
    case Kind::overflow: return "overflow";
    case Kind::paused: return "paused";
    case Kind::corrected: return "corrected";
    case Kind::screenLock: return "screenLock";
    case Kind::inputSourceChanged: return "inputSourceChanged";
    case Kind::wordBoundary: return "wordBoundary";
    case Kind::deletedBeyondBuffer: return "deletedBeyondBuffer";
    case Kind::keysAhead: return "keysAhead";
    case Kind::keysUnheld: return "keysUnheld";
  }
  return "";
}

std::string InvalidationReason::description() const {
  switch (kind_) {
    case Kind::caretKey:
    case Kind::structuralKey: return fmt::format("{}({})", name(), value_);
    case Kind::tapDisabled: return fmt::format("{}({})", name(), keytap::name(disable()));
    default: return std::string(name());
  }
}

std::string TapAction::description() const {
  switch (kind) {
    case Kind::reenableTap: return fmt::format("reenableTap({})", name(disable));
    case Kind::clearBuffer: return fmt::format("clearBuffer({})", reason.description());
    case Kind::buffer: return fmt::format("buffer({})", key.keyCode);
    case Kind::deleteBackward: return fmt::format("deleteBackward({})", key.keyCode);
    case Kind::boundary: return fmt::format("boundary({})", key.keyCode);
    case Kind::ignoreOwn: return "ignoreOwn";
    case Kind::pass: return "pass";
  }
  return "";
}

bool isCaretKeyCode(std::uint16_t keyCode) noexcept { return inSet(keyCode, caretLow, caretHigh); }
bool isStructuralKeyCode(std::uint16_t keyCode) noexcept { return inSet(keyCode, structuralLow, structuralHigh); }

TapAction classify(std::uint32_t type, std::int64_t srcPID, std::int64_t userData, std::int64_t ownPID,
                   std::uint16_t keyCode, std::uint64_t flags, std::uint32_t keyboardType, bool /*autorepeat*/,
                   std::uint64_t timestampNS, bool secureInputOn, AppPolicyBits policy, bool paused) noexcept {
  if (type == EventType::tapDisabledByTimeout) return TapAction::reenableTap(TapDisable::timeout);
  if (type == EventType::tapDisabledByUserInput) return TapAction::reenableTap(TapDisable::userInput);
  if (srcPID == ownPID || InjectionTag::isOurs(userData)) return TapAction::ignoreOwn();
  if (secureInputOn) return TapAction::clearBuffer(InvalidationReason::secureInput());
  if (policy.intersects(AppPolicyBits::tapExclusion)) return TapAction::clearBuffer(InvalidationReason::appExcluded());
  if (paused) return TapAction::clearBuffer(InvalidationReason::paused());
  if (type == EventType::leftMouseDown || type == EventType::rightMouseDown || type == EventType::otherMouseDown) {
    return TapAction::clearBuffer(InvalidationReason::mouseDown());
  }
  if (type != EventType::keyDown) return TapAction::pass();
  const bool commandType = (flags & commandTypeMask) != 0;
  if (isCaretKeyCode(keyCode) && !commandType) return TapAction::clearBuffer(InvalidationReason::caretKey(keyCode));
  if (isStructuralKeyCode(keyCode)) return TapAction::clearBuffer(InvalidationReason::structuralKey(keyCode));
  if (commandType) return TapAction::clearBuffer(InvalidationReason::commandKey());
  const TypedKey key{keyCode, keyboardType, flags, timestampNS};
  if (keyCode == 49) return TapAction::withKey(TapAction::Kind::boundary, key);
  if (keyCode == 51) return TapAction::withKey(TapAction::Kind::deleteBackward, key);
  return TapAction::withKey(TapAction::Kind::buffer, key);
}

}  // namespace morvelt::keytap
