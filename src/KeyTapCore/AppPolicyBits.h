#pragma once
// The per-application policy byte that travels from the profile table through the shared
// front-application slot into the tap, the live session and the text applier.

#include <cstdint>
#include <initializer_list>

#include <nlohmann/json_fwd.hpp>

namespace morvelt::keytap {

struct AppPolicyBits {
  std::uint8_t rawValue = 0;

  constexpr AppPolicyBits() = default;
  constexpr explicit AppPolicyBits(std::uint8_t raw) : rawValue(raw) {}
  constexpr AppPolicyBits(std::initializer_list<AppPolicyBits> members) {
    for (AppPolicyBits m : members) rawValue = static_cast<std::uint8_t>(rawValue | m.rawValue);
  }

  static const AppPolicyBits excluded;           // 0x01: not corrected at all
  static const AppPolicyBits hintOnly;           // 0x02: live corrections offered only (terminals)
  static const AppPolicyBits slowTiming;         // 0x04: a marker the console modes report
  static const AppPolicyBits unknownApp;         // 0x08: in neither profile table
  static const AppPolicyBits manualOnly;         // 0x10: hot keys only
  static const AppPolicyBits offerOnly;          // 0x20: live corrections are offered only
  static const AppPolicyBits autoApply;          // 0x40: live corrections apply at once
  static const AppPolicyBits verifiedSelection;  // 0x80: replacement through a verified selection
  static const AppPolicyBits modeBits;           // 0x70: manualOnly, offerOnly, autoApply
  static const AppPolicyBits injectionRoute;     // 0x80: the route bit
  static const AppPolicyBits tapExclusion;       // 0x11: excluded or manualOnly

  [[nodiscard]] constexpr bool isEmpty() const noexcept { return rawValue == 0; }
  // Every bit of `other` is set.
  [[nodiscard]] constexpr bool contains(AppPolicyBits other) const noexcept {
    return (rawValue & other.rawValue) == other.rawValue;
  }
  // Some bit of `other` is set.
  [[nodiscard]] constexpr bool intersects(AppPolicyBits other) const noexcept {
    return (rawValue & other.rawValue) != 0;
  }
  constexpr void insert(AppPolicyBits other) noexcept {
    rawValue = static_cast<std::uint8_t>(rawValue | other.rawValue);
  }
  constexpr void remove(AppPolicyBits other) noexcept {
    rawValue = static_cast<std::uint8_t>(rawValue & ~other.rawValue);
  }

  friend constexpr AppPolicyBits operator|(AppPolicyBits a, AppPolicyBits b) noexcept {
    return AppPolicyBits(static_cast<std::uint8_t>(a.rawValue | b.rawValue));
  }
  friend constexpr AppPolicyBits operator&(AppPolicyBits a, AppPolicyBits b) noexcept {
    return AppPolicyBits(static_cast<std::uint8_t>(a.rawValue & b.rawValue));
  }
  friend constexpr AppPolicyBits operator-(AppPolicyBits a, AppPolicyBits b) noexcept {
    return AppPolicyBits(static_cast<std::uint8_t>(a.rawValue & ~b.rawValue));
  }
  friend constexpr bool operator==(AppPolicyBits, AppPolicyBits) = default;
};

inline constexpr AppPolicyBits AppPolicyBits::excluded{0x01};
inline constexpr AppPolicyBits AppPolicyBits::hintOnly{0x02};
inline constexpr AppPolicyBits AppPolicyBits::slowTiming{0x04};
inline constexpr AppPolicyBits AppPolicyBits::unknownApp{0x08};
inline constexpr AppPolicyBits AppPolicyBits::manualOnly{0x10};
inline constexpr AppPolicyBits AppPolicyBits::offerOnly{0x20};
inline constexpr AppPolicyBits AppPolicyBits::autoApply{0x40};
inline constexpr AppPolicyBits AppPolicyBits::verifiedSelection{0x80};
inline constexpr AppPolicyBits AppPolicyBits::modeBits{0x70};
inline constexpr AppPolicyBits AppPolicyBits::injectionRoute{0x80};
inline constexpr AppPolicyBits AppPolicyBits::tapExclusion{0x11};

// JSON: the bare raw value, a number 0 to 255; anything else fails to decode.
void to_json(nlohmann::json& j, AppPolicyBits bits);
void from_json(const nlohmann::json& j, AppPolicyBits& bits);

}  // namespace morvelt::keytap
