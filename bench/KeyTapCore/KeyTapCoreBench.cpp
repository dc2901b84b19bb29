// Speed of the tap's per-event work and of plan expansion.

#include <benchmark/benchmark.h>

#include <string>

#include "KeyTapCore/ApplyPlan.h"
#include "KeyTapCore/Classify.h"
#include "KeyTapCore/FrontmostSlot.h"
#include "KeyTapCore/PlanWalker.h"
#include "KeyTapCore/TypedKeyBuffer.h"
#include "KeyTapCore/UserKeyDowns.h"
#include "Platform/Keyboard/KeyEvents.h"
#include "support/AllocationCounter.h"

// Every allocation of this program is counted (support/AllocationCounter), so a benchmark can show
// that it made none.

namespace {

using namespace morvelt;
using namespace morvelt::keytap;

// One key event as the tap callback handles it: read the front-application slot, classify,
// count the key press, push the key into the word.
void BM_ClassifyAndBuffer(benchmark::State& state) {
  FrontmostSlot slot;
  slot.publish(700, AppPolicyBits{}, 1, false);
  TypedKeyBuffer buffer;
  UserKeyDowns keyDowns;
  std::uint64_t t = 1'000'000'000;
  std::uint16_t code = 0;
  const std::uint64_t before = morvelt::testing::allocationCount();
  for (auto _ : state) {
    const auto front = slot.state();
    const TapAction action = classify(EventType::keyDown, 0, 0, 4242, code, EventFlags::shift, 40, false, t += 1000,
                                      false, front.policy, front.paused);
    if (UserKeyDowns::counts(EventType::keyDown, action)) keyDowns.bump();
    if (action.kind == TapAction::Kind::buffer) buffer.push(action.key, front.generation, front.sourceSlot);
    if (buffer.count() == TypedKeyBuffer::capacity) buffer.invalidate(InvalidationReason::wordBoundary());
    code = static_cast<std::uint16_t>((code + 1) % 45);  // letter and digit keys, no space or delete
    benchmark::DoNotOptimize(action);
  }
  state.counters["allocations"] = static_cast<double>(morvelt::testing::allocationCount() - before);
}
BENCHMARK(BM_ClassifyAndBuffer);

ApplyPlan planOf(int characters) {
  const std::string span(static_cast<std::size_t>(characters), 'q');
  std::string replacement;
  for (int i = 0; i < characters; ++i) replacement += "щ";
  return ApplyPlanBuilder::mechanismB(replacement, span, 500, Gaps::defaults(), InjectionSubsystem::correction, 700)
      .value();
}

// A 500-character replacement plan expanded into its primitive events.
void BM_ExpandPlan500(benchmark::State& state) {
  const ApplyPlan plan = planOf(500);
  for (auto _ : state) {
    auto events = PlanWalker::primitives(plan, Gaps::defaults());
    benchmark::DoNotOptimize(events.data());
  }
  state.counters["events"] = static_cast<double>(PlanWalker::primitives(plan, Gaps::defaults()).size());
}
BENCHMARK(BM_ExpandPlan500)->Unit(benchmark::kMicrosecond);

// Building the same plan from the texts (checks included), then expanding it.
void BM_BuildAndExpandPlan500(benchmark::State& state) {
  const std::string span(500, 'q');
  std::string replacement;
  for (int i = 0; i < 500; ++i) replacement += "щ";
  for (auto _ : state) {
    auto plan = ApplyPlanBuilder::mechanismB(replacement, span, 500, Gaps::defaults(), InjectionSubsystem::correction,
                                             700);
    auto events = PlanWalker::primitives(plan.value(), Gaps::defaults());
    benchmark::DoNotOptimize(events.data());
  }
}
BENCHMARK(BM_BuildAndExpandPlan500)->Unit(benchmark::kMicrosecond);

}  // namespace
