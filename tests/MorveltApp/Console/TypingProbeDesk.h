#pragma once
// The in-memory desktop of the probes that type or select in another application: one
// application in front, an accessibility tree, a key poster, and a clock that moves only when
// the probe waits or idles. The probes' own tests add the field's behaviour.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MorveltApp/Console/TypingProbeEnvironment.h"
#include "Platform/Accessibility/InMemoryAccessibilityReader.h"
#include "Platform/Base/InMemoryClock.h"
#include "Platform/Keyboard/InMemoryKeyEventPoster.h"
#include "Platform/Session/InMemoryFrontApplication.h"
#include "Platform/Session/InMemoryInputPermissions.h"
#include "Platform/Session/InMemorySecureInput.h"

namespace morvelt::console::fixtures {

struct TypingProbeDesk {
  explicit TypingProbeDesk(std::shared_ptr<InMemoryClock> shared = std::make_shared<InMemoryClock>())
      : clock(std::move(shared)) {}

  std::shared_ptr<InMemoryClock> clock;
  std::shared_ptr<InMemoryInputPermissions> permissions = std::make_shared<InMemoryInputPermissions>();
  std::shared_ptr<InMemoryFrontApplication> front = std::make_shared<InMemoryFrontApplication>();
  std::shared_ptr<InMemorySecureInput> secure = std::make_shared<InMemorySecureInput>();
  std::shared_ptr<InMemoryAccessibilityReader> ax = std::make_shared<InMemoryAccessibilityReader>(clock.get());
  std::shared_ptr<InMemoryKeyEventPoster> poster = std::make_shared<InMemoryKeyEventPoster>(*clock);
  std::vector<keytap::AppProfile> userProfiles;
  std::optional<std::string> profilesFailure;

  [[nodiscard]] TypingProbeEnvironment environment() {
    TypingProbeEnvironment e;
    e.permissions = permissions;
    e.front = front;
    e.secureInput = secure;
    e.accessibility = ax;
    e.poster = poster;
    e.clock = clock;
    auto c = clock;
    e.wait = [c](std::uint64_t ns) { c->advanceNanoseconds(ns); };
    e.idle = [c](std::chrono::milliseconds time) {
      c->advanceNanoseconds(static_cast<std::uint64_t>(time.count()) * 1'000'000);
    };
    e.userProfiles = [this]() -> Result<std::vector<keytap::AppProfile>, std::string> {
      if (profilesFailure) return fail(*profilesFailure);
      return userProfiles;
    };
    e.ownApplicationID = "com.hollowmarsh.morvelt";
    e.version = [](const RunningApplication&) { return std::string("?"); };
    return e;
  }
};

}  // namespace morvelt::console::fixtures
