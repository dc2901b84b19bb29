// What one report of the key monitor costs the live tap before it reaches the application: the
// delegate call for a dropped word (every click, caret key and, in an excluded application,
// every key), with closures that hold the application weakly as the application's do, and a
// main thread that runs each task at once.
#include <benchmark/benchmark.h>

#include <memory>

#include "KeyTapCore/ScopeTable.h"
#include "MorveltZyn/ZynLiveTap.h"
#include "Platform/Base/InMemoryClock.h"
#include "Platform/Keyboard/InMemoryKeyEventPoster.h"
#include "Platform/Keyboard/InMemoryKeyEventSource.h"
#include "Platform/Session/InMemoryInputPermissions.h"
#include "Platform/Session/InMemorySecureInput.h"
#include "Platform/Session/InputPermissions.h"
#include "Platform/Session/SecureInput.h"
#include "support/AllocationCounter.h"

namespace {

using namespace morvelt;

void BM_BufferInvalidatedReport(benchmark::State& state) {
  InMemoryClock clock{1'000'000'000};
  InMemoryKeyEventSource source{clock};
  InMemoryKeyEventPoster poster{clock, 4242};
  InMemorySecureInput secure;
  InMemoryInputPermissions permissions;
  auto tap = zyn::ZynLiveTap::make(
      [&] { return keymonitor::KeyMonitor::System{source, poster, secure, permissions, clock, 4242}; });

  auto application = std::make_shared<int>(0);
  const std::weak_ptr<int> weak = application;
  app::LiveTapContext context;
  context.environment = std::make_shared<keytap::FrontmostSlot>();
  context.slots = std::make_shared<keytap::InputSourceSlots>();
  context.scopes = std::make_shared<keytap::ScopeTable>();
  context.userKeyDowns = std::make_shared<keytap::UserKeyDowns>();
  context.makeSession = [weak]() -> std::optional<keytap::LiveSession> { return std::nullopt; };
  context.wordStarted = [weak] { benchmark::DoNotOptimize(weak.lock()); };
  context.secureInputNow = [weak] { return false; };
  context.inject = [weak](const layout::Correction&, const std::string&, std::int32_t, std::chrono::nanoseconds,
                          keytap::AppPolicyBits) {};
  context.left = [weak](keytap::LiveSession::Reason, const std::string&, std::uint8_t) {};
  context.report = [weak](const keytap::TapDiagnosis&) {};
  context.invalidated = [weak](const keytap::InvalidationReason&) {
    if (auto app = weak.lock()) ++*app;
  };
  context.runOnMain = [](std::function<void()> task) { task(); };
  if (!tap->start(context)) {
    state.SkipWithError("the tap did not start");
    return;
  }

  const std::uint64_t before = testing::allocationCount();
  for (auto _ : state) tap->bufferInvalidated(keytap::InvalidationReason::mouseDown());
  const auto calls = static_cast<double>(state.iterations());
  state.counters["allocations_per_call"] = static_cast<double>(testing::allocationCount() - before) / calls;
  tap->stop();
  benchmark::DoNotOptimize(*application);
}
BENCHMARK(BM_BufferInvalidatedReport);

}  // namespace
