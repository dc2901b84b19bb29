#include "KeyTapCore/ApplyPlan.h"

#include <fmt/format.h>

#include "Platform/Base/Unicode.h"
#include "Platform/Keyboard/KeyEvents.h"

namespace morvelt::keytap {
namespace {

bool isLineBreakScalar(char32_t c) noexcept {
  return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool hasLineBreak(std::string_view text) {
  // Every line break scalar that begins a character, or U+2028/U+2029 anywhere. A line break
  // scalar never extends a cluster, so every such scalar begins one: one scan suffices.
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (isLineBreakScalar(unicode::decodeNext(text, pos))) return true;
  }
  return false;
}

// The selection chord for n characters before the caret (after it with the Right arrow).
void appendChord(std::vector<SyntheticEvent>& events, std::int64_t n, const Gaps& gaps,
                 std::uint16_t arrow = vkLeftArrow) {
  if (n <= 0) return;
  events.reserve(events.size() + static_cast<std::size_t>(n) * (gaps.keyToKey > 0 ? 2 : 1) + 5);
  events.push_back(SyntheticEvent::flagsChange(EventFlags::shift));
  for (std::int64_t i = 0; i < n; ++i) {
    if (i > 0 && gaps.keyToKey > 0) events.push_back(SyntheticEvent::gap(gaps.keyToKey));
    events.push_back(SyntheticEvent::key(arrow, EventFlags::shift));
  }
  if (gaps.afterChord > 0) events.push_back(SyntheticEvent::gap(gaps.afterChord));
  events.push_back(SyntheticEvent::flagsChange(0));
  if (gaps.phase > 0) events.push_back(SyntheticEvent::gap(gaps.phase));
}

// The selection limit and the one-to-one test of a span; its character count when it passes.
Result<std::int64_t, PlanError> checkSpan(std::string_view selecting, std::int64_t selectionLimit) {
  const auto g = static_cast<std::int64_t>(unicode::graphemeCount(selecting));
  if (g > selectionLimit) return fail(PlanError::selectionTooLong(g));
  const auto u = static_cast<std::int64_t>(unicode::utf16Length(selecting));
  if (g != u) return fail(PlanError::spanNotOneToOne(g, u));
  return g;
}

}  // namespace

std::string PlanError::describe() const {
  switch (kind) {
    case Kind::replacementTooLong: return fmt::format("replacementTooLong({})", utf16Length);
    case Kind::spanNotOneToOne: return fmt::format("spanNotOneToOne({}, {})", graphemes, utf16Length);
    case Kind::selectionTooLong: return fmt::format("selectionTooLong({})", graphemes);
    case Kind::replacementContainsLineBreak: return "replacementContainsLineBreak";
    case Kind::emptyReplacement: return "emptyReplacement";
  }
  return "";
}

ReplacementWritability writability(std::string_view replacement) {
  if (hasLineBreak(replacement)) return {ReplacementWritability::Kind::hasLineBreak, 0};
  const auto u = static_cast<std::int64_t>(unicode::utf16Length(replacement));
  if (u > maxReplacementUTF16) return {ReplacementWritability::Kind::tooLong, u};
  return {ReplacementWritability::Kind::writable, 0};
}

namespace ApplyPlanBuilder {

Result<ApplyPlan, PlanError> mechanismB(std::string_view replacement, std::string_view selecting,
                                        std::int64_t selectionLimit, const Gaps& gaps, InjectionSubsystem subsystem,
                                        std::int32_t frontPID) {
  if (replacement.empty()) return fail(PlanError::emptyReplacement());
  const auto w = writability(replacement);
  if (w.kind == ReplacementWritability::Kind::hasLineBreak) return fail(PlanError::replacementContainsLineBreak());
  if (w.kind == ReplacementWritability::Kind::tooLong) return fail(PlanError::replacementTooLong(w.utf16Length));
  auto plan = selection(selecting, selectionLimit, gaps, subsystem, frontPID);
  if (!plan) return plan;
  plan->events.push_back(SyntheticEvent::unicode(std::string(replacement), vkUnicodeCarrier));
  plan->replacement = std::string(replacement);
  return plan;
}

Result<ApplyPlan, PlanError> erasing(std::string_view replacement, std::string_view erasing, std::int64_t limit,
                                     InjectionSubsystem subsystem, std::int32_t frontPID) {
  auto plan = mechanismB(replacement, "", limit, Gaps::defaults(), subsystem, frontPID);
  if (!plan) return plan;
  auto g = checkSpan(erasing, limit);
  if (!g) return fail(g.error());
  plan->events.insert(plan->events.begin(), static_cast<std::size_t>(*g), SyntheticEvent::key(vkBackspace, 0));
  plan->selectionGraphemes = *g;
  return plan;
}

Result<ApplyPlan, PlanError> selection(std::string_view selecting, std::int64_t selectionLimit, const Gaps& gaps,
                                       InjectionSubsystem subsystem, std::int32_t frontPID) {
  auto g = checkSpan(selecting, selectionLimit);
  if (!g) return fail(g.error());
  ApplyPlan plan;
  appendChord(plan.events, *g, gaps);
  plan.subsystem = subsystem;
  plan.expectedFrontPID = frontPID;
  plan.selectionGraphemes = *g;
  return plan;
}

ApplyPlan erasingAfter(std::int64_t count, const Gaps& gaps, InjectionSubsystem subsystem, std::int32_t frontPID) {
  ApplyPlan plan;
  appendChord(plan.events, count, gaps, vkRightArrow);
  if (count > 0) plan.events.push_back(SyntheticEvent::key(vkBackspace, 0));
  plan.subsystem = subsystem;
  plan.expectedFrontPID = frontPID;
  return plan;
}

ApplyPlan collapse(InjectionSubsystem subsystem, std::int32_t frontPID, std::int64_t more) {
  ApplyPlan plan;
  plan.events.push_back(SyntheticEvent::key(vkRightArrow, 0));
  for (std::int64_t i = 0; i < more; ++i) plan.events.push_back(SyntheticEvent::key(vkRightArrow, 0));
  plan.subsystem = subsystem;
  plan.expectedFrontPID = frontPID;
  return plan;
}

void stepLeftFirst(ApplyPlan& plan, std::int64_t count) {
  if (count <= 0) return;
  plan.events.insert(plan.events.begin(), static_cast<std::size_t>(count), SyntheticEvent::key(vkLeftArrow, 0));
}

void stepRightAfter(ApplyPlan& plan, std::int64_t count) {
  for (std::int64_t i = 0; i < count; ++i) plan.events.push_back(SyntheticEvent::key(vkRightArrow, 0));
}

}  // namespace ApplyPlanBuilder
}  // namespace morvelt::keytap
