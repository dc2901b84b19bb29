#pragma once
// The seven global actions that can own a chord. Every loop over the hot keys runs in the order
// of `allCases`; stored or sent, an identifier is its raw name ("correct").

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "MorveltApp/Core/HotKeys/HotkeyBinding.h"
#include "MorveltApp/Core/Onboarding/ModuleChoice.h"

namespace morvelt::app {

struct HotkeyID {
  // In the order of allCases; the order of the set and map of identifiers too.
  enum class Case : std::uint8_t {
    clipboardPanel,
    pasteNext,
    correct,
    convertAll,
    transform,
    undoCorrection,
    neverCorrectWord,
  };
  Case value = Case::clipboardPanel;

  static const HotkeyID clipboardPanel;
  static const HotkeyID pasteNext;
  static const HotkeyID correct;
  static const HotkeyID convertAll;
  static const HotkeyID transform;
  static const HotkeyID undoCorrection;
  static const HotkeyID neverCorrectWord;
  static const std::array<HotkeyID, 7> allCases;

  constexpr HotkeyID() = default;
  constexpr HotkeyID(Case c) : value(c) {}  // NOLINT: implicit by design

  // Exactly one of the seven raw names (case-sensitive), or nothing.
  [[nodiscard]] static std::optional<HotkeyID> fromRaw(std::string_view raw) noexcept;
  // The identifier registered under a hot-key number 1 to 7, or nothing.
  [[nodiscard]] static std::optional<HotkeyID> fromCarbonID(std::uint32_t carbonID) noexcept;
  // The actions whose global chords belong to the chosen modules: transform always; correct,
  // convertAll, undoCorrection and neverCorrectWord with layout; clipboardPanel and pasteNext
  // with clipboard. Callers pass the sanitised choice.
  [[nodiscard]] static std::set<HotkeyID> forModules(ModuleChoice modules);

  // The case name.
  [[nodiscard]] std::string_view rawValue() const noexcept;
  // The user-visible name in the current language ("Correct the layout").
  [[nodiscard]] std::string title() const;
  // The number the chord is registered under and comes back with (3, 7, 1, 6, 5, 2, 4 in case order).
  [[nodiscard]] std::uint32_t carbonID() const noexcept;
  [[nodiscard]] HotkeyBinding defaultBinding() const noexcept;
  // Registered only while a never-correct offer is open, never at start-up or on a settings change.
  [[nodiscard]] bool isDynamic() const noexcept { return value == Case::neverCorrectWord; }

  friend constexpr bool operator==(HotkeyID, HotkeyID) = default;
  friend constexpr auto operator<=>(HotkeyID, HotkeyID) = default;
  friend std::string_view logCaseName(HotkeyID id) noexcept { return id.rawValue(); }
};

inline constexpr HotkeyID HotkeyID::clipboardPanel{HotkeyID::Case::clipboardPanel};
inline constexpr HotkeyID HotkeyID::pasteNext{HotkeyID::Case::pasteNext};
inline constexpr HotkeyID HotkeyID::correct{HotkeyID::Case::correct};
inline constexpr HotkeyID HotkeyID::convertAll{HotkeyID::Case::convertAll};
inline constexpr HotkeyID HotkeyID::transform{HotkeyID::Case::transform};
inline constexpr HotkeyID HotkeyID::undoCorrection{HotkeyID::Case::undoCorrection};
inline constexpr HotkeyID HotkeyID::neverCorrectWord{HotkeyID::Case::neverCorrectWord};
inline constexpr std::array<HotkeyID, 7> HotkeyID::allCases{
    HotkeyID::clipboardPanel, HotkeyID::pasteNext,      HotkeyID::correct,          HotkeyID::convertAll,
    HotkeyID::transform,      HotkeyID::undoCorrection, HotkeyID::neverCorrectWord,
};

// JSON: the raw name as a string; decoding throws nlohmann::json::exception for any other value.
void to_json(nlohmann::json& j, HotkeyID id);
void from_json(const nlohmann::json& j, HotkeyID& id);

}  // namespace morvelt::app

// Hashing follows the raw name.
template <>
struct std::hash<morvelt::app::HotkeyID> {
  std::size_t operator()(morvelt::app::HotkeyID id) const noexcept {
    return std::hash<std::string_view>{}(id.rawValue());
  }
};
