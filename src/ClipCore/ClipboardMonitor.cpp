#include "ClipCore/ClipboardMonitor.h"

#include <algorithm>
#include <atomic>

#include "Platform/Base/Unicode.h"

namespace morvelt::clip {
namespace {

using SteadyClock = std::chrono::steady_clock;

// The failure's kind as a fixed word, for the log (never its text).
std::string_view failureKind(const std::exception& failure) {
  if (const auto* db = dynamic_cast<const ClipDatabase::Failure*>(&failure)) {
    switch (db->kind()) {
      case ClipDatabase::Failure::Kind::cannotOpen: return "cannotOpen";
      case ClipDatabase::Failure::Kind::sql: return "sql";
      case ClipDatabase::Failure::Kind::schemaTooNew: return "schemaTooNew";
      case ClipDatabase::Failure::Kind::badKey: return "badKey";
      case ClipDatabase::Failure::Kind::notEncrypted: return "notEncrypted";
      case ClipDatabase::Failure::Kind::closed: return "closed";
    }
  }
  if (dynamic_cast<const BlobException*>(&failure) != nullptr) return "blob";
  return "other";
}

}  // namespace

SerialQueue& ClipboardMonitor::queue() {
  static SerialQueue shared("com.morvelt.clip.poll");
  return shared;
}

std::int64_t ClipboardMonitor::currentMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

double ClipboardMonitor::monotonicSeconds() {
  return std::chrono::duration<double>(SteadyClock::now().time_since_epoch()).count();
}

ClipboardMonitor::ClipboardMonitor(PasteboardReading& pasteboard, ClipStore& store, RepresentationSelector selector,
                                   CaptureGate gate, SecretFilter filter, CapturePolicy policy, Attribution attribution,
                                   Now now, Uptime uptime)
    : pasteboard_(pasteboard),
      store_(store),
      selector_(std::move(selector)),
      filter_(std::move(filter)),
      attribution_(std::move(attribution)),
      now_(now ? std::move(now) : Now(currentMilliseconds)),
      uptime_(uptime ? std::move(uptime) : Uptime(monotonicSeconds)),
      gate_(std::make_shared<const CaptureGate>(std::move(gate))),
      policy_(std::move(policy)) {
  lastTickAt_ = uptime_();
  lastSeen_ = pasteboard_.changeCount();
}

ClipboardMonitor::~ClipboardMonitor() { stop(); }

// ---------------------------------------------------------------------------------------------
// The poll timer

void ClipboardMonitor::start() {
  std::lock_guard lock(timerMutex_);
  if (timerRunning_) return;
  timerRunning_ = true;
  timerStop_ = false;
  timerSuspended_ = false;
  timerRescheduled_ = false;
  timer_ = std::thread([this] { runTimer(); });
}

void ClipboardMonitor::runTimer() {
  std::unique_lock lock(timerMutex_);
  auto interval = [this] {
    std::lock_guard state(mutex_);
    return PollSchedule::of(tier_).interval;
  };
  auto next = SteadyClock::now();
  while (!timerStop_) {
    if (timerSuspended_) {
      timerWake_.wait(lock, [&] { return timerStop_ || !timerSuspended_; });
      continue;
    }
    if (timerRescheduled_) {
      timerRescheduled_ = false;
      lock.unlock();
      next = SteadyClock::now() + interval();
      lock.lock();
      continue;
    }
    if (SteadyClock::now() < next) {
      timerWake_.wait_until(lock, next, [&] { return timerStop_ || timerSuspended_ || timerRescheduled_; });
      continue;
    }
    lock.unlock();
    const auto period = interval();
    next += period;
    if (next < SteadyClock::now()) next = SteadyClock::now() + period;
    // A firing while a tick is still queued or running is skipped.
    if (!tickQueued_->exchange(true)) {
      queue().async([this, flag = tickQueued_] {
        flag->store(false);
        (void)tick(false);
      });
    }
    lock.lock();
  }
}

void ClipboardMonitor::stopTimer() {
  {
    std::lock_guard lock(timerMutex_);
    if (!timerRunning_) return;
    timerStop_ = true;
  }
  timerWake_.notify_all();
  timer_.join();
  {
    std::lock_guard lock(timerMutex_);
    timerRunning_ = false;
    timerStop_ = false;
    timerSuspended_ = false;
  }
  // A tick already queued finishes before the monitor may go.
  if (!queue().isCurrent()) queue().sync([] {});
}

void ClipboardMonitor::stop() {
  stopTimer();
  std::lock_guard lock(mutex_);
  suspendedAtCount_.reset();
}

bool ClipboardMonitor::isRunning() const {
  std::lock_guard lock(timerMutex_);
  return timerRunning_;
}

void ClipboardMonitor::setThrottle(ThrottleTier tier) {
  {
    std::lock_guard lock(mutex_);
    if (tier_ == tier) return;
    tier_ = tier;
  }
  {
    std::lock_guard lock(timerMutex_);
    timerRescheduled_ = true;
  }
  timerWake_.notify_all();
}

ThrottleTier ClipboardMonitor::throttle() const {
  std::lock_guard lock(mutex_);
  return tier_;
}

std::int64_t ClipboardMonitor::lastSeenChangeCount() const {
  std::lock_guard lock(mutex_);
  return lastSeen_;
}

bool ClipboardMonitor::isPaused() const {
  std::lock_guard lock(mutex_);
  return paused_;
}

bool ClipboardMonitor::isSuspended() const {
  std::lock_guard lock(mutex_);
  return suspendedAtCount_.has_value();
}

void ClipboardMonitor::suspendForLock() {
  {
    std::lock_guard lock(mutex_);
    if (suspendedAtCount_) return;
    suspendedAtCount_ = pasteboard_.changeCount();
  }
  std::lock_guard lock(timerMutex_);
  timerSuspended_ = true;
}

void ClipboardMonitor::resumeAfterUnlock() {
  std::int64_t then = 0;
  {
    std::lock_guard lock(mutex_);
    if (!suspendedAtCount_) return;
    then = *suspendedAtCount_;
    suspendedAtCount_.reset();
  }
  {
    std::lock_guard lock(timerMutex_);
    timerSuspended_ = false;
  }
  timerWake_.notify_all();
  const std::int64_t now = pasteboard_.changeCount();
  if (now != then) {
    publish(ClipCoreEvent::missedWhileSuspended(now - then));
    (void)tick(false);
  }
}

void ClipboardMonitor::setPaused(bool paused) {
  {
    std::lock_guard lock(mutex_);
    if (paused_ == paused) return;
    paused_ = paused;
  }
  if (paused) suspendForLock();
  else resumeAfterUnlock();
}

void ClipboardMonitor::setDeniedApplications(const std::set<std::string>& bundleIDs) {
  std::lock_guard lock(mutex_);
  policy_.denyList = CaptureGate::defaultDenyList();
  policy_.denyList.insert(bundleIDs.begin(), bundleIDs.end());
  gate_ = std::make_shared<const CaptureGate>(policy_);
}

void ClipboardMonitor::expectSelfWrite(std::int64_t changeCount, std::string itemID) {
  std::lock_guard lock(mutex_);
  expected_ = ExpectedWrite{changeCount, std::move(itemID)};
}

void ClipboardMonitor::setLog(ClipLog log) {
  std::lock_guard lock(mutex_);
  log_ = std::move(log);
}

void ClipboardMonitor::publish(ClipCoreEvent event) { events_.push(std::move(event)); }

// ---------------------------------------------------------------------------------------------
// Ticks

std::optional<std::string> ClipboardMonitor::selfWriteID(const PasteboardItemList& items) {
  const std::string marker(pasteboardOwnMarkerType);
  for (const auto& item : items) {
    const auto types = item->types();
    if (std::find(types.begin(), types.end(), marker) == types.end()) continue;
    auto data = item->data(marker);
    if (!data) continue;
    std::string text(data->begin(), data->end());
    if (!unicode::isValidUtf8(text)) return std::nullopt;
    return text;
  }
  return std::nullopt;
}

std::optional<std::string> ClipboardMonitor::deniedCandidate(const SourceAttribution& attribution) const {
  std::lock_guard lock(mutex_);
  for (const auto& app : attribution.candidates()) {
    if (app.bundleID && gate_->policy.denyList.contains(*app.bundleID)) return app.bundleID;
  }
  return std::nullopt;
}

void ClipboardMonitor::setSourcePresence(Presence presence) {
  std::lock_guard lock(mutex_);
  presence_ = std::move(presence);
}

SourceAttribution ClipboardMonitor::standing(SourceAttribution attribution) const {
  Presence presence;
  std::shared_ptr<const CaptureGate> gate;
  {
    std::lock_guard lock(mutex_);
    presence = presence_;
    gate = gate_;
  }
  if (!presence) return attribution;
  // Only a denied application is asked after: the others veto nothing either way.
  auto drop = [&](std::optional<RunningAppRef>& app) {
    if (app && app->bundleID && gate->policy.denyList.contains(*app->bundleID) && !presence(*app)) app.reset();
  };
  drop(attribution.primary);
  drop(attribution.secondary);
  attribution.ambiguous = attribution.secondary.has_value();
  return attribution;
}

CaptureDecision ClipboardMonitor::tick(bool userInitiated) {
  std::lock_guard tickLock(tickMutex_);
  const std::int64_t count = pasteboard_.changeCount();
  const PasteboardItemList items = pasteboard_.items();
  Window window;
  CaptureTick::Input input;
  {
    std::lock_guard lock(mutex_);
    window.start = lastTickAt_;
    window.end = uptime_();
    lastTickAt_ = window.end;
    input.lastSeen = lastSeen_;
    input.expected = expected_;
  }
  input.changeCount = count;
  input.access = pasteboard_.accessBehavior();
  input.boardTypes = pasteboard_.boardTypes();
  input.itemTypes.reserve(items.size());
  for (const auto& item : items) input.itemTypes.push_back(item->types());
  const SourceAttribution attribution = standing(attribution_(window.start, window.end));
  if (attribution.primary) input.frontmostBundleID = attribution.primary->bundleID;
  if (attribution.ambiguous && attribution.secondary && attribution.secondary->bundleID) {
    input.otherCandidateBundleIDs.push_back(*attribution.secondary->bundleID);
  }
  input.userInitiated = userInitiated;
  std::shared_ptr<const CaptureGate> gate;
  {
    std::lock_guard lock(mutex_);
    input.paused = paused_;
    gate = gate_;
  }
  CaptureDecision decision = CaptureTick::decide(input, *gate);

  switch (decision.kind) {
    case CaptureDecision::Case::idle:
    case CaptureDecision::Case::paused: return decision;
    case CaptureDecision::Case::vetoed: {
      {
        std::lock_guard lock(mutex_);
        lastSeen_ = count;
        accepted_.reset();
      }
      if (decision.verdict && decision.verdict->kind == GateVerdict::Case::abortNoPermission) {
        publish(ClipCoreEvent::pausedByAccessBehavior(pasteboard_.accessBehavior()));
      } else if (decision.verdict) {
        publish(ClipCoreEvent::rejected(*decision.verdict));
      }
      return decision;
    }
    case CaptureDecision::Case::capture: {
      {
        std::lock_guard lock(mutex_);
        accepted_.reset();
      }
      capture(items, count, window);
      return decision;
    }
    case CaptureDecision::Case::ownWrite: {
      {
        std::lock_guard lock(mutex_);
        lastSeen_ = count;
        // A newer expectation set meanwhile stays for its own change.
        if (expected_ == input.expected) expected_.reset();
        accepted_.reset();
      }
      std::optional<std::string> id = decision.itemID ? decision.itemID : selfWriteID(items);
      if (!id) return CaptureDecision::ownWrite(std::nullopt);
      bool touched = false;
      try {
        store_.touch(*id, now_());
        touched = true;
      } catch (const std::exception& failure) {
        reportStoreFailure(StoreOperation::touch, *id, {}, failure);
      }
      {
        std::lock_guard lock(mutex_);
        accepted_ = ExpectedWrite{count, *id};
      }
      if (touched) publish(ClipCoreEvent::touchedOwnWrite(*id));
      return CaptureDecision::ownWrite(id);
    }
  }
  return decision;
}

void ClipboardMonitor::capture(const PasteboardItemList& items, std::int64_t at, Window window) {
  std::optional<CapturedContent> content = selector_.select(items);
  if (!content) {
    std::lock_guard lock(mutex_);
    if (!items.empty() || emptyRetries_ >= emptyRetryLimit) {
      lastSeen_ = at;
      emptyRetries_ = 0;
    } else {
      ++emptyRetries_;
    }
    return;
  }
  {
    std::lock_guard lock(mutex_);
    emptyRetries_ = 0;
  }
  // The pasteboard changed while it was read: the next tick takes the newer content.
  if (pasteboard_.changeCount() != at) return;
  {
    std::lock_guard lock(mutex_);
    lastSeen_ = at;
  }
  const SourceAttribution source = attribution_(window.start, window.end);
  if (auto denied = deniedCandidate(standing(source))) {
    publish(ClipCoreEvent::rejected(GateVerdict::abortDeniedApp(*denied)));
    return;
  }

  if (content->canonicalText) {
    const SecretVerdict verdict = filter_.scan(*content->canonicalText);
    for (const std::size_t position : verdict.newlyTimedOut) reportPatternTimeOut(position);
    if (verdict.isReject()) {
      const DetectorID detector = *verdict.rejectedBy;
      if (source.primary && source.primary->bundleID) {
        try {
          (void)store_.insertRedacted(content->kind, detector, content->byteSize, source, now_());
          publish(ClipCoreEvent::blocked(detector, true));
        } catch (const std::exception& failure) {
          reportStoreFailure(StoreOperation::insertRedacted, {}, rawValue(content->kind), failure);
        }
      } else {
        publish(ClipCoreEvent::blocked(detector, false));
      }
      return;
    }
  }

  try {
    const InsertOutcome outcome = store_.insert(*content, source, now_());
    {
      std::lock_guard lock(mutex_);
      accepted_ = ExpectedWrite{at, outcome.id()};
    }
    if (outcome.wasDeduped()) publish(ClipCoreEvent::deduped(outcome.id()));
    else publish(ClipCoreEvent::captured(outcome.id(), content->kind, content->byteSize));
  } catch (const std::exception& failure) {
    reportStoreFailure(StoreOperation::insert, {}, rawValue(content->kind), failure);
  }
}

void ClipboardMonitor::reportStoreFailure(StoreOperation operation, const std::string& itemID,
                                          std::string_view kindText, const std::exception& failure) {
  ClipLogRecord record;
  record.event = operation == StoreOperation::touch ? "clipboard.touchFailed" : "clipboard.captureFailed";
  record.level = ClipLogRecord::Level::error;
  record.fields.emplace_back("operation", std::string(rawValue(operation)));
  if (!kindText.empty()) record.fields.emplace_back("kind", std::string(kindText));
  record.fields.emplace_back("error", std::string(failureKind(failure)));
  ClipLog log;
  {
    std::lock_guard lock(mutex_);
    log = log_;
  }
  if (log) log(record);
  publish(ClipCoreEvent::storeFailed(operation, itemID, failure.what()));
}

void ClipboardMonitor::reportPatternTimeOut(std::size_t position) {
  ClipLogRecord record;
  record.event = "clipboard.patternTimedOut";
  record.level = ClipLogRecord::Level::error;
  record.fields.emplace_back("pattern", std::to_string(position));
  ClipLog log;
  {
    std::lock_guard lock(mutex_);
    log = log_;
  }
  if (log) log(record);
}

std::optional<std::string> ClipboardMonitor::acceptedItemID() {
  std::optional<ExpectedWrite> seen;
  auto holds = [&](const std::optional<ExpectedWrite>& a) {
    std::lock_guard lock(mutex_);
    return a && accepted_ == a && !paused_ && !suspendedAtCount_ && a->changeCount == lastSeen_;
  };
  {
    std::lock_guard lock(mutex_);
    seen = accepted_;
  }
  if (!holds(seen) || pasteboard_.changeCount() != seen->changeCount) return std::nullopt;
  std::optional<ClipItemRow> row;
  try {
    row = store_.item(seen->itemID);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!row || row->deleted) return std::nullopt;
  if (!holds(seen) || pasteboard_.changeCount() != seen->changeCount) return std::nullopt;
  return seen->itemID;
}

}  // namespace morvelt::clip
