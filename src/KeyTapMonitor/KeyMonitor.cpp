#include "KeyTapMonitor/KeyMonitor.h"

#include <fmt/format.h>

#include "KeyTapCore/EventTag.h"

namespace morvelt::keymonitor {

std::string KeyMonitorError::describe() const {
  switch (kind) {
    case Kind::notEnabled:
      return fmt::format("notEnabled({}, listen access {}, accessibility {})", diagnosis.describe(),
                         listenGranted ? "granted" : "not granted", accessibilityTrusted ? "trusted" : "not trusted");
    case Kind::tapCreateFailed: return "tapCreateFailed";
    case Kind::alreadyRunning: return "alreadyRunning";
  }
  return "";
}

KeyMonitor::KeyMonitor(std::shared_ptr<KeyTapDelegate> delegate, const keytap::TapEnvironment& environment,
                       keytap::UserKeyDowns& userKeyDowns, const System& system)
    : delegate_(std::move(delegate)),
      environment_(environment),
      userKeyDowns_(userKeyDowns),
      selfTest_(system.ownPID),
      system_(system) {}

KeyMonitor::~KeyMonitor() { stop(); }

template <class Call>
void KeyMonitor::report(Call call) {
  // Each queued report holds its own reference to the delegate.
  outbound_.async([delegate = delegate_, call = std::move(call)] { call(*delegate); });
}

Result<keytap::TapDiagnosis, KeyMonitorError> KeyMonitor::start() {
  using E = KeyMonitorError;
  if (handles_.isInstalled()) return fail(E{E::Kind::alreadyRunning, {}, false, false});
  standing_.reset();
  auto tap = system_.source.createListenOnlyTap(keytap::TapDiagnostics::eventMask, threadName,
                                                [this](const TapEvent& event) { handle(event); });
  if (!tap) return fail(E{E::Kind::tapCreateFailed, {}, false, false});
  KeyEventTap& installed = *tap;
  if (!handles_.install(std::move(tap))) return fail(E{E::Kind::alreadyRunning, {}, false, false});

  installed.setEnabled(true);
  const bool enabled = installed.isEnabled();
  const std::uint64_t mask = installed.reportedMask().value_or(keytap::TapDiagnostics::eventMask);
  if (mask == keytap::TapDiagnostics::eventMask && enabled) {
    handles_.attach(installed.schedule(watchdogIntervalNS, watchdogIntervalNS,
                                       [this] { checkHealth(system_.clock.uptimeNanoseconds()); }));
    postProbe(installed);
    return keytap::TapDiagnosis::healthy();
  }
  handles_.teardown();
  return fail(E{E::Kind::notEnabled, keytap::TapDiagnostics::diagnose(true, enabled, mask),
                system_.permissions.listenEventGranted(), system_.permissions.accessibilityTrusted()});
}

void KeyMonitor::postProbe(KeyEventTap& tap) {
  // A private source without user data of its own: only the tag marks the probe.
  auto source = system_.poster.createSource(std::nullopt);
  if (!source) return;
  SyntheticKeyEvent probe;
  probe.kind = SyntheticKeyEvent::Kind::flagsChanged;
  probe.keyCode = 0;
  probe.flags = 0;
  probe.userData = keytap::InjectionTag{keytap::InjectionSubsystem::selfTest, 0}.raw();
  // The deadline is set before the probe goes out: a probe that comes back at once must
  // still find it armed.
  handles_.attach(tap.schedule(probeDeadlineNS, 0, [this] {
    report([this](KeyTapDelegate& d) {
      if (selfTest_.isDecided()) return;
      selfTest_.timedOut();
      d.tapDiagnosisChanged(keytap::TapDiagnosis::of(keytap::TapDiagnosis::Kind::probeUnanswered));
    });
  }));
  source->post(probe, EventTapLocation::hid);
}

void KeyMonitor::stop() {
  if (!handles_.isInstalled()) return;
  {
    std::lock_guard lock(bufferLock_);
    buffer_.invalidate(keytap::InvalidationReason::wordBoundary());
  }
  handles_.teardown();
}

keytap::TapDisableCounts KeyMonitor::disableCounts() const {
  std::lock_guard lock(disablesLock_);
  return disables_;
}

void KeyMonitor::drainDelegateQueue() {
  outbound_.sync([] {});
}

std::shared_ptr<KeyboardHold> KeyMonitor::holdKeysOnceUp(std::uint64_t limitNS, std::uint64_t withinNS) {
  std::shared_ptr<KeyboardHold> held;
  handles_.withTap([&](KeyEventTap& tap) { held = tap.holdKeysOnceUp(limitNS, withinNS); });
  return held;
}

bool KeyMonitor::standsWhileTyping(const keytap::InvalidationReason& reason) noexcept {
  using Kind = keytap::InvalidationReason::Kind;
  return reason.kind() == Kind::secureInput || reason.kind() == Kind::appExcluded || reason.kind() == Kind::paused;
}

void KeyMonitor::handle(const TapEvent& e) {
  const bool secure = system_.secureInput.isEnabled();
  const keytap::TapEnvironment::State front = environment_.snapshot();
  if (!selfTest_.isDecided()) selfTest_.observe(e.sourcePID, e.sourceUserData);
  const keytap::TapAction action = classify(e.type, e.sourcePID, e.sourceUserData, system_.ownPID, e.keyCode, e.flags,
                                            e.keyboardType, e.autorepeat, e.timestampNS, secure, front.policy,
                                            front.paused);
  if (keytap::UserKeyDowns::counts(e.type, action)) userKeyDowns_.bump();

  // A state that stands while the user types on (secure input, an excluded application, a
  // pause) drops the word at every event, but is reported once, as it begins: a report per key
  // would give the delegate (and the journal after it) the rhythm of what is typed there.
  bool standingGoesOn = false;
  if (action.kind != keytap::TapAction::Kind::ignoreOwn && action.kind != keytap::TapAction::Kind::reenableTap) {
    std::optional<keytap::InvalidationReason::Kind> standing;
    if (action.kind == keytap::TapAction::Kind::clearBuffer && standsWhileTyping(action.reason)) {
      standing = action.reason.kind();
    }
    standingGoesOn = standing && standing == standing_;
    standing_ = standing;
  }

  switch (action.kind) {
    case keytap::TapAction::Kind::reenableTap: {
      handles_.withTap([](KeyEventTap& tap) { tap.setEnabled(true); });
      {
        std::lock_guard lock(disablesLock_);
        disables_.record(action.disable);
      }
      const keytap::InvalidationReason reason = keytap::InvalidationReason::tapDisabled(action.disable);
      {
        std::lock_guard lock(bufferLock_);
        buffer_.invalidate(reason);
      }
      report([reason](KeyTapDelegate& d) { d.bufferInvalidated(reason); });
      break;
    }
    case keytap::TapAction::Kind::clearBuffer: {
      {
        std::lock_guard lock(bufferLock_);
        buffer_.invalidate(action.reason);
      }
      if (standingGoesOn) break;
      report([reason = action.reason](KeyTapDelegate& d) { d.bufferInvalidated(reason); });
      break;
    }
    case keytap::TapAction::Kind::buffer: {
      bool began = false;
      {
        std::lock_guard lock(bufferLock_);
        began = buffer_.push(action.key, front.generation, front.sourceSlot);
      }
      if (began) report([](KeyTapDelegate& d) { d.wordStarted(); });
      break;
    }
    case keytap::TapAction::Kind::deleteBackward: {
      std::optional<keytap::InvalidationReason> reason;
      {
        std::lock_guard lock(bufferLock_);
        reason = buffer_.pop();
      }
      if (reason) report([r = *reason](KeyTapDelegate& d) { d.bufferInvalidated(r); });
      break;
    }
    case keytap::TapAction::Kind::boundary: {
      int count = 0;
      bool overflowed = false;
      std::uint8_t slot = 0;
      std::vector<keytap::TypedKey> keys;
      std::shared_ptr<KeyboardHold> held;
      {
        std::lock_guard lock(bufferLock_);
        count = buffer_.count();
        overflowed = buffer_.overflowed();
        slot = buffer_.sourceSlot();
        // A word that may be replaced: from its end until it is left alone or replaced, the keys
        // the user types wait, so that none lands inside the replacement and none is lost. The
        // hold goes out first, before anything else the tap does with the key: every moment
        // before it reaches the system is one in which the next key gets through.
        if (count > 0 && !overflowed && !secure && !front.policy.intersects(keytap::AppPolicyBits::tapExclusion) &&
            !front.policy.contains(keytap::AppPolicyBits::hintOnly)) {
          const std::uint64_t firstKey = buffer_.data()[0].timestampNS;
          handles_.withTap([&](KeyEventTap& tap) { held = tap.holdKeys(holdLimitNS, firstKey); });
        }
        if (count > 0 && !overflowed) keys.assign(buffer_.data(), buffer_.data() + count);
        buffer_.invalidate(keytap::InvalidationReason::wordBoundary());
      }
      if (count == 0 || overflowed) break;
      report([keys = std::move(keys), boundary = action.key, slot, pid = front.pid, policy = front.policy,
              held = std::move(held)](KeyTapDelegate& d) { d.wordCompleted(keys, boundary, slot, pid, policy, held); });
      break;
    }
    case keytap::TapAction::Kind::ignoreOwn:
    case keytap::TapAction::Kind::pass: break;
  }
}

void KeyMonitor::checkHealth(std::uint64_t now) {
  std::optional<keytap::InvalidationReason> expired;
  {
    std::lock_guard lock(bufferLock_);
    expired = buffer_.expireIfStale(now);
  }
  if (expired) report([r = *expired](KeyTapDelegate& d) { d.bufferInvalidated(r); });

  bool enabled = false;
  std::uint64_t mask = keytap::TapDiagnostics::eventMask;
  const bool installed = handles_.withTap([&](KeyEventTap& tap) {
    enabled = tap.isEnabled();
    mask = tap.reportedMask().value_or(keytap::TapDiagnostics::eventMask);
  });
  if (!installed) return;
  if (mask == keytap::TapDiagnostics::eventMask && enabled) return;

  bool allowed = false;
  {
    std::lock_guard lock(rebuildsLock_);
    allowed = rebuilds_.recordRebuild(now);
  }
  if (allowed) handles_.withTap([](KeyEventTap& tap) { tap.setEnabled(true); });
  // Reported on every unhealthy check, also when the budget refused the re-enable.
  const keytap::TapDiagnosis diagnosis = keytap::TapDiagnostics::diagnose(true, false, mask);
  report([diagnosis](KeyTapDelegate& d) { d.tapDiagnosisChanged(diagnosis); });
}

}  // namespace morvelt::keymonitor
