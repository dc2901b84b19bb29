#include "MorveltZyn/ZynLiveTap.h"

#include <algorithm>
#include <limits>

#include "KeyTapMonitor/ListenEventPermission.h"
#include "Platform/Base/Localization.h"
#include "Platform/Session/InputPermissions.h"

namespace morvelt::zyn {

std::string ZynLiveTap::Failure::describe() const {
  return l10n::localized(domain, "Keyboard listening is not granted");
}

std::shared_ptr<ZynLiveTap> ZynLiveTap::make(SystemProvider system) {
  return std::shared_ptr<ZynLiveTap>(new ZynLiveTap(std::move(system)));
}

keymonitor::KeyMonitor::System& ZynLiveTap::system() {
  std::lock_guard lock(systemLock_);
  if (!system_) system_.emplace(provider_());
  return *system_;
}

ZynLiveTap::SharedContext ZynLiveTap::context() const {
  std::lock_guard lock(contextLock_);
  return context_;
}

void ZynLiveTap::onMain(const app::LiveTapContext& context, std::function<void()> task) {
  if (context.runOnMain) {
    context.runOnMain(std::move(task));
  } else {
    task();
  }
}

std::optional<app::LiveTap::PermissionRequest> ZynLiveTap::missingPermission() {
  InputPermissions& permissions = system().permissions;
  keymonitor::ListenEventPermission listen(permissions);
  if (listen.granted()) return std::nullopt;
  PermissionRequest request;
  // Without an X11 display (a Wayland session) no grant helps: say so instead of asking.
  if (permissions.listenEventObstacle()) {
    request.title = l10n::localized(domain, "Keyboard listening: not possible without an X11 display");
  } else {
    request.title = l10n::localized(domain, "Keyboard listening: NOT granted — ask…");
  }
  request.request = [&permissions] { keymonitor::ListenEventPermission(permissions).request(); };
  return request;
}

Result<std::string, app::LiveTap::StartFailure> ZynLiveTap::start(const app::LiveTapContext& context) {
  keymonitor::KeyMonitor::System& sys = system();
  if (!keymonitor::ListenEventPermission(sys.permissions).granted()) {
    return fail(StartFailure{Failure{}.describe()});
  }
  auto stored = std::make_shared<const app::LiveTapContext>(context);
  {
    std::lock_guard lock(contextLock_);
    context_ = std::move(stored);
  }
  {
    // The one place a context closure runs under a lock: the session is made while the
    // delegate queue cannot use the old one.
    std::lock_guard lock(sessionLock_);
    session_ = context.makeSession ? context.makeSession() : std::nullopt;
  }
  auto monitor = std::make_shared<keymonitor::KeyMonitor>(shared_from_this(), *context.environment,
                                                          *context.userKeyDowns, sys);
  auto started = monitor->start();
  if (!started) return fail(StartFailure{started.error().describe()});
  {
    std::lock_guard lock(monitorLock_);
    monitor_ = std::move(monitor);
  }
  return l10n::localizedFormat(domain, "live correction: %@", {health(started.value())});
}

std::string ZynLiveTap::health(const keytap::TapDiagnosis& diagnosis) {
  using Kind = keytap::TapDiagnosis::Kind;
  switch (diagnosis.kind) {
    case Kind::healthy: return l10n::localized(domain, "on");
    case Kind::maskStripped: return l10n::localized(domain, "missing some events");
    case Kind::notEnabled: return l10n::localized(domain, "not enabled");
    case Kind::createFailed: return l10n::localized(domain, "not created");
    case Kind::probeUnanswered: return l10n::localized(domain, "not answering");
  }
  return std::string(diagnosis.name());
}

void ZynLiveTap::stop() {
  std::shared_ptr<keymonitor::KeyMonitor> monitor;
  {
    std::lock_guard lock(monitorLock_);
    monitor = monitor_;
  }
  if (!monitor) return;
  monitor->stop();
  std::lock_guard lock(monitorLock_);
  if (monitor_ == monitor) monitor_.reset();
}

void ZynLiveTap::poolChanged() {
  const auto ctx = context();
  if (!ctx) return;
  auto session = ctx->makeSession ? ctx->makeSession() : std::nullopt;
  std::lock_guard lock(sessionLock_);
  session_ = std::move(session);
}

void ZynLiveTap::releaseKeys() {
  if (injecting_) injecting_->release();
}

void ZynLiveTap::typedTo(std::int64_t caret) {
  if (injecting_) injecting_->typedTo(caret);
}

std::optional<std::chrono::nanoseconds> ZynLiveTap::sinceWordEnded() {
  if (injectingEndedNS_ == 0) return std::nullopt;
  // A word's end given back by the hold before went down as long before it came as it was kept.
  const std::uint64_t now = system().clock.uptimeNanoseconds();
  const std::uint64_t kept = injecting_ ? injecting_->keptBeforeNS() : 0;
  return std::chrono::nanoseconds(now > injectingEndedNS_ ? static_cast<std::int64_t>(now - injectingEndedNS_ + kept)
                                                          : static_cast<std::int64_t>(kept));
}

bool ZynLiveTap::holdingKeys() const { return injecting_ && injecting_->holding(); }

std::optional<keytap::InvalidationReason> ZynLiveTap::holdForTyping(std::chrono::nanoseconds typing) {
  if (!injecting_) return std::nullopt;
  // Keys of the user's may have got past the hold since it settled: through a keyboard that
  // cannot be held, or because the hold ended (its limit passed while the caret was read).
  const auto slipped = injecting_->settle(0);
  if (slipped && *slipped > 0) return keytap::InvalidationReason::keysAhead();
  if (!slipped || !injecting_->keep(static_cast<std::uint64_t>(std::max<std::int64_t>(typing.count(), 0)))) {
    return keytap::InvalidationReason::keysUnheld();
  }
  return std::nullopt;
}

std::shared_ptr<KeyboardHold> ZynLiveTap::holdKeysOnceUp(std::chrono::nanoseconds limit,
                                                         std::chrono::nanoseconds within) {
  std::shared_ptr<keymonitor::KeyMonitor> monitor;
  {
    std::lock_guard lock(monitorLock_);
    monitor = monitor_;
  }
  if (!monitor) return nullptr;
  const auto ns = [](std::chrono::nanoseconds d) {
    return static_cast<std::uint64_t>(std::max<std::int64_t>(d.count(), 0));
  };
  return monitor->holdKeysOnceUp(ns(limit), ns(within));
}

void ZynLiveTap::heardLanguage(layout::LanguageTag language) {
  std::lock_guard lock(sessionLock_);
  if (session_) session_->heardLanguage(language);
}

void ZynLiveTap::wordStarted() {
  const auto ctx = context();
  if (!ctx) return;
  onMain(*ctx, [ctx] {
    if (ctx->wordStarted) ctx->wordStarted();
  });
}

std::chrono::nanoseconds ZynLiveTap::age(const std::vector<keytap::TypedKey>& keys, const keytap::TypedKey& boundary,
                                         std::uint64_t nowNS) noexcept {
  const std::uint64_t first = keys.empty() ? boundary.timestampNS : keys.front().timestampNS;
  if (first > nowNS) return std::chrono::nanoseconds(0);
  const std::uint64_t age = nowNS - first;
  constexpr auto cap = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return std::chrono::nanoseconds(static_cast<std::int64_t>(std::min(age, cap)));
}

void ZynLiveTap::wordCompleted(const std::vector<keytap::TypedKey>& keys, const keytap::TypedKey& boundary,
                               std::uint8_t sourceSlot, std::int32_t frontPID, keytap::AppPolicyBits policy,
                               std::shared_ptr<KeyboardHold> held) {
  const auto ctx = context();
  if (!ctx) return;
  const bool secure = ctx->secureInputNow ? ctx->secureInputNow() : false;
  std::string scope;
  if (ctx->scopes) scope = ctx->scopes->bundleID(frontPID).value_or("");
  // The user's keys, held since the word ended (when it may be replaced), wait until it is left
  // alone or replaced: none lands inside the replacement, or between the caret check and the
  // typing, and none is lost. Left alone, the word lets them go at once.
  std::optional<keytap::LiveSession::Decision> decision;
  {
    std::lock_guard lock(sessionLock_);
    if (session_) decision = session_->completed(keys, boundary, sourceSlot, frontPID, policy, secure, scope);
  }
  using Reason = keytap::LiveSession::Reason;
  const auto leave = [&](Reason reason, std::string text) {
    // The hold's handle outlives this call (the hold reuses it): it is let go here, not when the
    // last copy goes.
    if (held) held->release();
    onMain(*ctx, [ctx, reason, text = std::move(text), sourceSlot] {
      if (ctx->left) ctx->left(reason, text, sourceSlot);
    });
  };
  if (!decision) {
    leave(Reason::unknownLayout, std::string());
    return;
  }
  if (decision->kind == keytap::LiveSession::Decision::Kind::leave) {
    leave(decision->reason, decision->text);
    return;
  }
  const auto identifier = ctx->slots ? ctx->slots->identifier(sourceSlot) : std::nullopt;
  if (!identifier) {
    leave(Reason::unknownLayout, std::string());
    return;
  }
  const auto wordAge = age(keys, boundary, system().clock.uptimeNanoseconds());
  onMain(*ctx, [self = shared_from_this(), ctx, correction = std::move(decision->correction), id = *identifier,
                pid = decision->pid, wordAge, ended = boundary.timestampNS, policy, held = std::move(held)]() mutable {
    if (held) {
      const auto slipped = held->settle(settleLimitNS);
      if (!slipped || *slipped > 0) {
        // A key the user pressed after the word's end reached the application before the hold
        // (it stands after the word now, and replacing "the word and its boundary" would take
        // it in), or the keys could not be held at all (a keyboard the program types through
        // carried them, the system refused, or the hold was not in place in time): whatever
        // the user types next could land inside the replacement. The word is left as typed.
        held->release();
        if (ctx->invalidated) {
          ctx->invalidated(slipped ? keytap::InvalidationReason::keysAhead()
                                   : keytap::InvalidationReason::keysUnheld());
        }
        return;
      }
    }
    self->injecting_ = held;
    self->injectingEndedNS_ = ended;
    if (ctx->inject) ctx->inject(correction, id, pid, wordAge, policy);
    self->injecting_.reset();
    self->injectingEndedNS_ = 0;
    if (held) held->release();
  });
}

void ZynLiveTap::bufferInvalidated(keytap::InvalidationReason reason) {
  {
    std::lock_guard lock(sessionLock_);
    if (session_) session_->invalidated(reason);
  }
  const auto ctx = context();
  if (!ctx) return;
  onMain(*ctx, [ctx, reason] {
    if (ctx->invalidated) ctx->invalidated(reason);
  });
}

void ZynLiveTap::tapDiagnosisChanged(keytap::TapDiagnosis diagnosis) {
  const auto ctx = context();
  if (!ctx) return;
  onMain(*ctx, [ctx, diagnosis] {
    if (ctx->report) ctx->report(diagnosis);
  });
}

bool ZynLiveTap::running() const {
  std::lock_guard lock(monitorLock_);
  return monitor_ != nullptr;
}

std::optional<keytap::InjectionSelfTest::Result> ZynLiveTap::selfTestResult() const {
  std::lock_guard lock(monitorLock_);
  if (!monitor_) return std::nullopt;
  return monitor_->selfTest().result();
}

void ZynLiveTap::drain() {
  std::shared_ptr<keymonitor::KeyMonitor> monitor;
  {
    std::lock_guard lock(monitorLock_);
    monitor = monitor_;
  }
  if (monitor) monitor->drainDelegateQueue();
}

}  // namespace morvelt::zyn
