#pragma once
// The 64-bit tag every synthetic key event of the program carries in its user data:
// the program's 32-bit marker, a byte naming the part that posted it, a 24-bit sequence.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace morvelt::keytap {

enum class InjectionSubsystem : std::uint8_t {
  correction = 1,
  revert = 2,
  clipboardPaste = 3,
  selfTest = 4,
  chordProbe = 5,
  selectionProbe = 6,
};

inline constexpr std::array<InjectionSubsystem, 6> allInjectionSubsystems{
    InjectionSubsystem::correction, InjectionSubsystem::revert,     InjectionSubsystem::clipboardPaste,
    InjectionSubsystem::selfTest,   InjectionSubsystem::chordProbe, InjectionSubsystem::selectionProbe};

// The case for a raw value 1 to 6, nothing otherwise.
constexpr std::optional<InjectionSubsystem> injectionSubsystem(std::uint8_t raw) noexcept {
  if (raw < 1 || raw > 6) return std::nullopt;
  return static_cast<InjectionSubsystem>(raw);
}

std::string_view name(InjectionSubsystem subsystem) noexcept;

struct InjectionTag {
  // "MVLT": the upper half of every tag.
  static constexpr std::uint32_t marker = 0x4D564C54;
  // The marker in the upper half with zero below: the user data of the posters' event sources.
  static constexpr std::uint64_t base = std::uint64_t{marker} << 32;

  InjectionSubsystem subsystem = InjectionSubsystem::correction;
  std::uint32_t sequence = 0;

  // The user-data value: marker in bits 63-32, the part in 31-24, the sequence's low 24 bits.
  [[nodiscard]] constexpr std::int64_t raw() const noexcept {
    return static_cast<std::int64_t>(base | (std::uint64_t{static_cast<std::uint8_t>(subsystem)} << 24) |
                                     (sequence & 0xFFFFFFu));
  }

  static constexpr bool isOurs(std::int64_t userData) noexcept {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(userData) >> 32) == marker;
  }
  static constexpr std::optional<InjectionSubsystem> subsystemOf(std::int64_t userData) noexcept {
    if (!isOurs(userData)) return std::nullopt;
    return injectionSubsystem(static_cast<std::uint8_t>(static_cast<std::uint64_t>(userData) >> 24));
  }
  static constexpr std::uint32_t sequenceOf(std::int64_t userData) noexcept {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(userData) & 0xFFFFFFu);
  }

  friend constexpr bool operator==(const InjectionTag&, const InjectionTag&) = default;
};

}  // namespace morvelt::keytap
