#pragma once
// The five rule states a user picks per application, and the pure translation between them
// and the policy bits: which state a policy shows, which policy a chosen state gives, which
// commit triggers apply, and whether a live correction may be applied at once.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "KeyTapCore/AppPolicyBits.h"
#include "LayoutCore/AggressivenessLevel.h"

namespace morvelt::keytap {

enum class AppRuleState : std::uint8_t { followGlobal = 0, manual = 1, hints = 2, autoApply = 3, off = 4 };

inline constexpr std::array<AppRuleState, 5> allAppRuleStates{
    AppRuleState::followGlobal, AppRuleState::manual, AppRuleState::hints, AppRuleState::autoApply, AppRuleState::off};
constexpr std::optional<AppRuleState> appRuleState(int raw) noexcept {
  if (raw < 0 || raw > 4) return std::nullopt;
  return static_cast<AppRuleState>(raw);
}
// "followGlobal", "manual", "hints", "auto", "off".
std::string_view name(AppRuleState state) noexcept;

namespace AppRules {

struct Change {
  enum class Kind : std::uint8_t { set, clear, unavailable };
  Kind kind = Kind::unavailable;
  AppPolicyBits bits;  // set
  static constexpr Change setTo(AppPolicyBits b) noexcept { return {Kind::set, b}; }
  static constexpr Change clear() noexcept { return {Kind::clear, {}}; }
  static constexpr Change unavailable() noexcept { return {Kind::unavailable, {}}; }
  friend constexpr bool operator==(const Change& a, const Change& b) noexcept {
    return a.kind == b.kind && (a.kind != Kind::set || a.bits == b.bits);
  }
};

AppRuleState state(AppPolicyBits policy) noexcept;
bool isLocked(std::optional<AppPolicyBits> shipped) noexcept;
Change change(AppRuleState to, std::optional<AppPolicyBits> shipped) noexcept;
// The tap watches the application: neither excluded nor manualOnly.
bool observes(AppPolicyBits policy) noexcept;
layout::CommitTriggers triggers(layout::CommitTriggers global, AppPolicyBits policy) noexcept;
bool appliesAutomatically(const layout::AggressivenessLevel& level, AppPolicyBits policy, double margin) noexcept;

}  // namespace AppRules
}  // namespace morvelt::keytap
