#pragma once
// What the application hands to LiveTap::start: the tables it publishes for the tap thread and
// the closures through which the live tap reports back. Every closure but `secureInputNow` and
// `runOnMain` is called on the main thread; all of them hold the application weakly and do
// nothing once it is gone.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "KeyTapCore/AppPolicyBits.h"
#include "KeyTapCore/Classify.h"
#include "KeyTapCore/FrontmostSlot.h"
#include "KeyTapCore/InputSourceSlots.h"
#include "KeyTapCore/LiveSession.h"
#include "KeyTapCore/ScopeTable.h"
#include "KeyTapCore/TapDiagnostics.h"
#include "KeyTapCore/UserKeyDowns.h"
#include "LayoutCore/StreamCorrector.h"

namespace morvelt::app {

struct LiveTapContext {
  // The front-application slot; the key monitor reads it as its tap environment.
  std::shared_ptr<keytap::FrontmostSlot> environment;
  // Input-source slot to identifier.
  std::shared_ptr<keytap::InputSourceSlots> slots;
  // Process id to application id.
  std::shared_ptr<keytap::ScopeTable> scopes;
  // A live session over the current candidate layouts and level; nothing while the engine has
  // no candidate layouts or no layout snapshot.
  std::function<std::optional<keytap::LiveSession>()> makeSession;
  // A word began: anchor the caret probe, drop a pending live offer.
  std::function<void()> wordStarted;
  // Whether secure input is on now; any thread.
  std::function<bool()> secureInputNow;
  // Apply or offer a correction: the correction, the typed input source, the process, the
  // word's age and the application's policy.
  std::function<void(const layout::Correction&, const std::string&, std::int32_t, std::chrono::nanoseconds,
                     keytap::AppPolicyBits)>
      inject;
  // A word was left alone: why, the typed text and the input-source slot.
  std::function<void(keytap::LiveSession::Reason, const std::string&, std::uint8_t)> left;
  // The tap's health changed.
  std::function<void(const keytap::TapDiagnosis&)> report;
  // The word being typed was dropped.
  std::function<void(const keytap::InvalidationReason&)> invalidated;
  // The count of the user's key presses, shared with the text applier.
  std::shared_ptr<keytap::UserKeyDowns> userKeyDowns;
  // Runs a task on the main thread, asynchronously, in the order given; any thread. (The
  // application owns its main loop, so it says how to reach it.)
  std::function<void(std::function<void()>)> runOnMain;
};

}  // namespace morvelt::app
