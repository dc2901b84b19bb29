#pragma once
// The listen-only keyboard tap: every event is classified on the tap thread, the word being
// typed is kept in the typed-key buffer, the user's key presses are counted, the user's keys
// are held from the end of a word that may be replaced (on the tap thread, at the very key that
// ended it, so that no later key reaches the application first), the tap's health
// is watched every 2 seconds, a probe proves at start that the program's own tagged events
// come back, and everything is reported to a delegate on one serial queue. The tap callback
// never blocks and never changes an event.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "KeyTapCore/CGEventPoster.h"
#include "KeyTapCore/Classify.h"
#include "KeyTapCore/FrontmostSlot.h"
#include "KeyTapCore/TapDiagnostics.h"
#include "KeyTapCore/TypedKeyBuffer.h"
#include "KeyTapCore/UserKeyDowns.h"
#include "KeyTapMonitor/TapHandles.h"
#include "Platform/Base/Clock.h"
#include "Platform/Base/Result.h"
#include "Platform/Base/SerialQueue.h"
#include "Platform/Keyboard/KeyEventPoster.h"
#include "Platform/Keyboard/KeyEventSource.h"
#include "Platform/Keyboard/KeyboardHold.h"
#include "Platform/Session/InputPermissions.h"
#include "Platform/Session/SecureInput.h"

namespace morvelt::keymonitor {

// The receiver of the monitor's reports; every call arrives on the monitor's delegate queue,
// in the order the tap thread produced them.
class KeyTapDelegate {
 public:
  virtual ~KeyTapDelegate() = default;
  virtual void wordStarted() = 0;
  // 1 to 64 keys in typing order, the space that ended them, the input-source slot the word
  // began under, and the front process and its policy at the boundary; with the hold on the
  // user's keys begun at the boundary, when the word may be replaced and the keys could be held
  // (released when the last reference goes).
  virtual void wordCompleted(const std::vector<keytap::TypedKey>& keys, const keytap::TypedKey& boundary,
                             std::uint8_t sourceSlot, std::int32_t frontPID, keytap::AppPolicyBits policy,
                             std::shared_ptr<KeyboardHold> held) = 0;
  virtual void bufferInvalidated(keytap::InvalidationReason reason) = 0;
  virtual void tapDiagnosisChanged(keytap::TapDiagnosis diagnosis) = 0;
};

struct KeyMonitorLinkage {
  static constexpr std::uint64_t expectedEventMask = keytap::TapDiagnostics::eventMask;
};

struct KeyMonitorError {
  enum class Kind : std::uint8_t { notEnabled, tapCreateFailed, alreadyRunning };
  Kind kind = Kind::tapCreateFailed;
  keytap::TapDiagnosis diagnosis;     // notEnabled
  bool listenGranted = false;         // notEnabled
  bool accessibilityTrusted = false;  // notEnabled
  [[nodiscard]] std::string describe() const;
  friend bool operator==(const KeyMonitorError&, const KeyMonitorError&) = default;
};

class KeyMonitor {
 public:
  static constexpr std::uint64_t watchdogIntervalNS = 2'000'000'000;
  static constexpr std::uint64_t probeDeadlineNS = 2'000'000'000;
  static constexpr const char* threadName = "com.morvelt.keytap";
  static constexpr const char* delegateQueueLabel = "com.morvelt.keytap.delegate";
  // The longest the user's keys wait for one word to be decided (the typing that follows may
  // keep them a little longer, KeyboardHold::keep).
  static constexpr std::uint64_t holdLimitNS = 1'500'000'000;

  // The desktop facilities the monitor listens and probes through.
  struct System {
    KeyEventSource& source;
    KeyEventPoster& poster;
    SecureInput& secureInput;
    InputPermissions& permissions;
    const Clock& clock;
    std::int64_t ownPID;
  };

  KeyMonitor(std::shared_ptr<KeyTapDelegate> delegate, const keytap::TapEnvironment& environment,
             keytap::UserKeyDowns& userKeyDowns, const System& system);
  ~KeyMonitor();
  KeyMonitor(const KeyMonitor&) = delete;
  KeyMonitor& operator=(const KeyMonitor&) = delete;

  // Installs and enables the tap; healthy when it returns a diagnosis.
  Result<keytap::TapDiagnosis, KeyMonitorError> start();
  // Removes the tap; the word being typed is dropped without a report.
  void stop();

  [[nodiscard]] keytap::TapDisableCounts disableCounts() const;
  [[nodiscard]] const keytap::InjectionSelfTest& selfTest() const noexcept { return selfTest_; }
  // Waits until every report queued so far has reached the delegate.
  void drainDelegateQueue();

  // Any thread but the tap's, before the program types on its own account (a hot key's action):
  // the user's keys held for at most `limitNS` from the moment none of them is down, if that
  // comes within `withinNS` (KeyEventTap::holdKeysOnceUp). Nothing without a tap or where keys
  // cannot be held.
  std::shared_ptr<KeyboardHold> holdKeysOnceUp(std::uint64_t limitNS, std::uint64_t withinNS);

  // One event of the tap (the tap thread's callback).
  void handle(const TapEvent& event);
  // A reason that holds for every event while its state lasts (secure input, an excluded
  // application, a pause): reported as the state begins, not at each event.
  [[nodiscard]] static bool standsWhileTyping(const keytap::InvalidationReason& reason) noexcept;
  // One watchdog run at `now` (uptime nanoseconds).
  void checkHealth(std::uint64_t now);

 private:
  template <class Call>
  void report(Call call);
  void postProbe(KeyEventTap& tap);

  std::shared_ptr<KeyTapDelegate> delegate_;
  const keytap::TapEnvironment& environment_;
  mutable std::mutex bufferLock_;
  keytap::TypedKeyBuffer buffer_;
  mutable std::mutex disablesLock_;
  keytap::TapDisableCounts disables_;
  std::mutex rebuildsLock_;
  keytap::RebuildBudget rebuilds_;
  TapHandles handles_;
  keytap::UserKeyDowns& userKeyDowns_;
  keytap::InjectionSelfTest selfTest_;
  // The standing state the last event of the user's met (the tap thread's alone).
  std::optional<keytap::InvalidationReason::Kind> standing_;
  System system_;
  SerialQueue outbound_{delegateQueueLabel};  // last: finishes queued reports before the rest goes
};

}  // namespace morvelt::keymonitor
