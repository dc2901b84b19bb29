#include "KeyTapCore/AppRules.h"

namespace morvelt::keytap {

std::string_view name(AppRuleState state) noexcept {
  switch (state) {
    case AppRuleState::followGlobal: return "followGlobal";
    case AppRuleState::manual: return "manual";
    case AppRuleState::hints: return "hints";
    case AppRuleState::autoApply: return "auto";
    case AppRuleState::off: return "off";
  }
  return "";
}

namespace AppRules {

AppRuleState state(AppPolicyBits policy) noexcept {
  if (policy.contains(AppPolicyBits::excluded)) return AppRuleState::off;
  if (policy.contains(AppPolicyBits::manualOnly)) return AppRuleState::manual;
  if (policy.intersects(AppPolicyBits::hintOnly | AppPolicyBits::offerOnly)) return AppRuleState::hints;
  if (policy.contains(AppPolicyBits::autoApply)) return AppRuleState::autoApply;
  return AppRuleState::followGlobal;
}

bool isLocked(std::optional<AppPolicyBits> shipped) noexcept {
  return shipped && shipped->contains(AppPolicyBits::hintOnly);
}

Change change(AppRuleState to, std::optional<AppPolicyBits> shipped) noexcept {
  const AppPolicyBits s = shipped.value_or(AppPolicyBits::unknownApp);
  const bool lockedToHints = s.contains(AppPolicyBits::hintOnly);
  auto withMode = [s](AppPolicyBits mode) {
    const AppPolicyBits n = (s & AppPolicyBits(0x8C)) | mode;
    return n == s ? Change::clear() : Change::setTo(n);
  };
  switch (to) {
    case AppRuleState::followGlobal:
      if (s.contains(AppPolicyBits::excluded)) return Change::setTo(s - AppPolicyBits::excluded);
      return Change::clear();
    case AppRuleState::manual:
      if (lockedToHints) return Change::unavailable();
      return withMode(AppPolicyBits::manualOnly);
    case AppRuleState::hints:
      if (lockedToHints) return Change::clear();
      return withMode(AppPolicyBits::offerOnly);
    case AppRuleState::autoApply:
      if (lockedToHints) return Change::unavailable();
      return withMode(AppPolicyBits::autoApply);
    case AppRuleState::off: return Change::setTo(AppPolicyBits::excluded | (s & AppPolicyBits::verifiedSelection));
  }
  return Change::unavailable();
}

bool observes(AppPolicyBits policy) noexcept { return !policy.intersects(AppPolicyBits::tapExclusion); }

layout::CommitTriggers triggers(layout::CommitTriggers global, AppPolicyBits policy) noexcept {
  if (policy.intersects(AppPolicyBits::tapExclusion)) return layout::CommitTriggers{};
  if (policy.intersects(AppPolicyBits::hintOnly | AppPolicyBits::offerOnly | AppPolicyBits::autoApply) &&
      global.isEmpty()) {
    return layout::CommitTriggers::whitespace;
  }
  return global;
}

bool appliesAutomatically(const layout::AggressivenessLevel& level, AppPolicyBits policy, double margin) noexcept {
  if (policy.intersects(AppPolicyBits::hintOnly | AppPolicyBits::offerOnly)) return false;
  if (policy.contains(AppPolicyBits::autoApply)) {
    const std::optional<double> threshold = level.autoApplyMargin
                                                ? level.autoApplyMargin
                                                : layout::AggressivenessLevel::balanced().autoApplyMargin;
    return threshold && margin >= *threshold;
  }
  return level.autoApplyMargin && margin >= *level.autoApplyMargin;
}

}  // namespace AppRules
}  // namespace morvelt::keytap
