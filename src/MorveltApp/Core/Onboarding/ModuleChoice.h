#pragma once
// Which halves of the application the user turned on: layout correction (1) and clipboard
// history (2). Stored in "modules.v1" as the bare raw value. The empty choice is never meant:
// wherever it is read it counts as both.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace morvelt::app {

struct ModuleChoice {
  std::int64_t rawValue = 0;

  static const ModuleChoice layout;     // 1: live correction and the correction hot keys
  static const ModuleChoice clipboard;  // 2: capture, the history panel, the paste queue
  static const ModuleChoice both;       // 3

  constexpr ModuleChoice() = default;
  constexpr explicit ModuleChoice(std::int64_t raw) : rawValue(raw) {}
  // The union of the members.
  constexpr ModuleChoice(std::initializer_list<ModuleChoice> members) {
    for (ModuleChoice m : members) rawValue |= m.rawValue;
  }

  [[nodiscard]] constexpr bool isEmpty() const noexcept { return rawValue == 0; }
  [[nodiscard]] constexpr bool contains(ModuleChoice member) const noexcept {
    return (rawValue & member.rawValue) == member.rawValue;
  }
  [[nodiscard]] constexpr bool isSubset(ModuleChoice of) const noexcept { return (rawValue & ~of.rawValue) == 0; }
  [[nodiscard]] constexpr bool isSuperset(ModuleChoice of) const noexcept { return of.isSubset(*this); }
  [[nodiscard]] constexpr bool isDisjoint(ModuleChoice with) const noexcept { return (rawValue & with.rawValue) == 0; }
  [[nodiscard]] constexpr ModuleChoice unionWith(ModuleChoice other) const noexcept {
    return ModuleChoice(rawValue | other.rawValue);
  }
  [[nodiscard]] constexpr ModuleChoice intersection(ModuleChoice other) const noexcept {
    return ModuleChoice(rawValue & other.rawValue);
  }
  [[nodiscard]] constexpr ModuleChoice symmetricDifference(ModuleChoice other) const noexcept {
    return ModuleChoice(rawValue ^ other.rawValue);
  }
  [[nodiscard]] constexpr ModuleChoice subtracting(ModuleChoice other) const noexcept {
    return ModuleChoice(rawValue & ~other.rawValue);
  }
  constexpr void insert(ModuleChoice member) noexcept { rawValue |= member.rawValue; }
  constexpr void remove(ModuleChoice member) noexcept { rawValue &= ~member.rawValue; }

  // The choice itself, or both when it is empty.
  [[nodiscard]] constexpr ModuleChoice sanitised() const noexcept;
  // The choice with `module` added (on) or removed (off); nothing when that leaves no module,
  // so the last module cannot be switched off.
  [[nodiscard]] constexpr std::optional<ModuleChoice> toggling(ModuleChoice module, bool on) const noexcept {
    const ModuleChoice next = on ? unionWith(module) : subtracting(module);
    if (next.isEmpty()) return std::nullopt;
    return next;
  }

  friend constexpr ModuleChoice operator|(ModuleChoice a, ModuleChoice b) noexcept { return a.unionWith(b); }
  friend constexpr ModuleChoice operator&(ModuleChoice a, ModuleChoice b) noexcept { return a.intersection(b); }
  friend constexpr ModuleChoice operator^(ModuleChoice a, ModuleChoice b) noexcept { return a.symmetricDifference(b); }
  friend constexpr ModuleChoice operator-(ModuleChoice a, ModuleChoice b) noexcept { return a.subtracting(b); }
  friend constexpr bool operator==(ModuleChoice, ModuleChoice) = default;
};

inline constexpr ModuleChoice ModuleChoice::layout{std::int64_t{1}};
inline constexpr ModuleChoice ModuleChoice::clipboard{std::int64_t{2}};
inline constexpr ModuleChoice ModuleChoice::both{std::int64_t{3}};

constexpr ModuleChoice ModuleChoice::sanitised() const noexcept { return isEmpty() ? both : *this; }

// JSON: the bare raw value, a whole number.
void to_json(nlohmann::json& j, ModuleChoice choice);
void from_json(const nlohmann::json& j, ModuleChoice& choice);

}  // namespace morvelt::app
