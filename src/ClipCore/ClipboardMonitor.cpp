#include "ClipCore/ClipboardMonitor.h"

#include <algorithm>
#include <atomic>

#include "ClipCore/ImagePipeline.h"
#include "Platform/Base/Unicode.h"

namespace morvelt::clip {
namespace {

using SteadyClock = std::chrono::steady_clock;

// The notices kept for the hold times of changes that went unread.
constexpr std::size_t noticesKept = 64;
// What may wait to be stored before the next tick waits for the store: a burst of copied
// texts never waits, a few large images do.
constexpr std::int64_t unfinishedLimit = 256;
constexpr std::int64_t unfinishedBytesLimit = std::int64_t{64} << 20;

// The failure's kind as a fixed word, for the log (never its text).
std::string_view failureKind(const std::exception& failure) {
  if (isDiskFull(failure)) return "diskFull";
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
  ImagePipeline::loadReaders();
  lastTickAt_ = uptime_();
  lastSeen_ = pasteboard_.changeCount();
  examined_ = lastSeen_;
}

ClipboardMonitor::~ClipboardMonitor() { stop(); }

// ---------------------------------------------------------------------------------------------
// The poll timer

void ClipboardMonitor::start() {
  {
    std::lock_guard lock(timerMutex_);
    if (timerRunning_) return;
    timerRunning_ = true;
    timerStop_ = false;
    timerSuspended_ = false;
    timerRescheduled_ = false;
    timer_ = std::thread([this] { runTimer(); });
  }
  Registration notices = pasteboard_.observeChanges([this](const PasteboardChange& change) { noticeChange(change); });
  std::lock_guard lock(timerMutex_);
  notices_ = std::move(notices);
}

void ClipboardMonitor::queueTick() {
  if (tickQueued_->exchange(true)) return;
  queue().async([this, flag = tickQueued_] {
    flag->store(false);
    if (unfinished_.load() >= unfinishedLimit || unfinishedBytes_.load() >= unfinishedBytesLimit) {
      finishing_.sync([] {});
    }
    (void)read(false);
  });
}

void ClipboardMonitor::noticeChange(const PasteboardChange& change) {
  {
    std::lock_guard lock(mutex_);
    ++counts_.notices;
    noticed_.push_back({change.changeCount, SteadyClock::now(), change.empty});
    if (noticed_.size() > noticesKept) noticed_.pop_front();
  }
  {
    std::lock_guard lock(timerMutex_);
    if (!timerRunning_ || timerStop_ || timerSuspended_) return;
  }
  queueTick();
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
    // A firing while a tick is still queued is skipped.
    queueTick();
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

Registration ClipboardMonitor::interruptReading() {
  ++*interrupted_;
  Registration reads = pasteboard_.interruptReads();
  // Holds nothing of the monitor's but the count: it may go after the monitor.
  return Registration([count = interrupted_, reads = std::make_shared<Registration>(std::move(reads))] {
    reads->reset();
    --*count;
  });
}

void ClipboardMonitor::stop() {
  // A read under way ends at once and no other starts, whatever the owner of the copy does (a
  // large copy sent in small parts for long, or without end): the stop waits for no owner. The
  // copy is dropped, and read again by a later start.
  Registration interruption = interruptReading();
  Registration notices;
  {
    std::lock_guard lock(timerMutex_);
    notices = std::move(notices_);
  }
  // Waits for a notice being handled; none queues a tick after this.
  notices.reset();
  stopTimer();
  // The changes already read are stored before the monitor may go.
  if (!finishing_.isCurrent()) finishing_.sync([] {});
  interruption.reset();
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
  {
    // The changes of the suspension are reported as missed while asleep, not as gone.
    std::lock_guard lock(mutex_);
    examined_ = std::max(examined_, now - 1);
  }
  if (now != then) {
    finish([this, missed = now - then] { publish(ClipCoreEvent::missedWhileSuspended(missed)); });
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
  {
    std::lock_guard lock(mutex_);
    if (changeCount > lastSeen_) {
      expected_ = ExpectedWrite{changeCount, std::move(itemID)};
      return;
    }
    // The change notice can be quicker than the writer: a tick that already finished this change
    // recognised it by its marker, and the expectation would only be taken for a later write.
    // Unless that tick could not read the marker: then the item is raised now.
    if (unnamedOwnWrite_ != changeCount || changeCount != lastSeen_) return;
    unnamedOwnWrite_.reset();
  }
  finish([this, id = std::move(itemID), changeCount] { finishOwnWrite(id, changeCount); });
}

ClipboardMonitor::Counts ClipboardMonitor::counts() const {
  std::lock_guard lock(mutex_);
  return counts_;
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
    if (app.bundleID && gate_->policy.denies(*app.bundleID)) return app.bundleID;
  }
  return std::nullopt;
}

std::optional<std::int64_t> ClipboardMonitor::heldMs(std::int64_t changeCount) const {
  std::optional<SteadyClock::time_point> since;
  for (const auto& notice : noticed_) {
    if (notice.changeCount == changeCount) since = notice.at;
    if (notice.changeCount == changeCount + 1 && since) {
      return std::chrono::duration_cast<std::chrono::milliseconds>(notice.at - *since).count();
    }
  }
  return std::nullopt;
}

bool ClipboardMonitor::offered(std::int64_t changeCount) const {
  for (const auto& notice : noticed_) {
    if (notice.changeCount == changeCount) return !notice.empty;
  }
  return true;
}

void ClipboardMonitor::noteExamined(std::int64_t changeCount, const std::optional<ExpectedWrite>& expected) {
  std::int64_t missed = 0;
  std::optional<std::int64_t> longest;
  {
    std::lock_guard lock(mutex_);
    if (changeCount <= examined_) return;  // the same change again
    auto ours = [&](std::int64_t change) { return expected && expected->changeCount == change; };
    missed = changeCount - examined_ - 1;
    if (expected && expected->changeCount > examined_ && expected->changeCount < changeCount) --missed;
    for (const auto& notice : noticed_) {
      if (notice.changeCount <= examined_ || notice.changeCount >= changeCount || ours(notice.changeCount)) continue;
      // An owner that went left the clipboard empty: nothing was there to miss.
      if (notice.empty) {
        --missed;
        continue;
      }
      if (auto held = heldMs(notice.changeCount)) longest = std::max(longest.value_or(0), *held);
    }
    // A change read with nothing listed, waiting for a retry: gone before one found anything,
    // unless there was nothing to find.
    if (retrying_ && *retrying_ < changeCount) {
      if (offered(*retrying_)) {
        ++missed;
        if (auto held = heldMs(*retrying_)) longest = std::max(longest.value_or(0), *held);
      }
      retrying_.reset();
    }
    examined_ = changeCount;
  }
  if (missed > 0) reportGone(missed, longest);
}

void ClipboardMonitor::reportGone(std::int64_t missed, std::optional<std::int64_t> longestHeldMs) {
  {
    std::lock_guard lock(mutex_);
    counts_.missed += missed;
  }
  ClipLogRecord record;
  record.event = "clipboard.ownerGone";
  record.fields.emplace_back("missed", std::to_string(missed));
  if (longestHeldMs) record.fields.emplace_back("heldMs", std::to_string(*longestHeldMs));
  log(std::move(record));
}

void ClipboardMonitor::reportDropped() {
  ClipLogRecord record;
  record.event = "clipboard.dropped";
  record.fields.emplace_back("reason", "stopped");
  log(std::move(record));
}

void ClipboardMonitor::reportGoneWhileRead(std::int64_t changeCount) {
  std::optional<std::int64_t> held;
  {
    std::lock_guard lock(mutex_);
    held = heldMs(changeCount);
  }
  reportGone(1, held);
}

void ClipboardMonitor::setSourcePresence(Presence presence) {
  std::lock_guard lock(mutex_);
  presence_ = std::move(presence);
}

void ClipboardMonitor::setSourceNames(SourceNames names) {
  std::lock_guard lock(mutex_);
  names_ = std::move(names);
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
    if (app && app->bundleID && gate->policy.denies(*app->bundleID) && !presence(*app)) app.reset();
  };
  drop(attribution.primary);
  drop(attribution.secondary);
  attribution.ambiguous = attribution.secondary.has_value();
  return attribution;
}

CaptureDecision ClipboardMonitor::tick(bool userInitiated) {
  CaptureDecision decision = read(userInitiated);
  // Called directly, a tick is over when its change is finished.
  if (!finishing_.isCurrent()) finishing_.sync([] {});
  return decision;
}

void ClipboardMonitor::finish(std::function<void()> work, std::int64_t bytes) {
  ++unfinished_;
  unfinishedBytes_ += bytes;
  finishing_.async([this, work = std::move(work), bytes] {
    work();
    --unfinished_;
    unfinishedBytes_ -= bytes;
  });
}

CaptureDecision ClipboardMonitor::read(bool userInitiated) {
  std::lock_guard tickLock(tickMutex_);
  {
    std::lock_guard lock(mutex_);
    ++counts_.ticks;
  }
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
  // The application that owns the contents, where the pasteboard tells it: the copy's source,
  // and refused when it is denied, in front or not. A new change whose owner is not told yet
  // waits for it: the next tick takes it up again, over the same window.
  std::optional<RunningAppRef> owner;
  if (count != input.lastSeen && !(input.expected && input.expected->changeCount == count)) {
    const PasteboardOwnership ownership = pasteboard_.ownership();
    if (ownership.pending) {
      {
        std::lock_guard lock(mutex_);
        if (lastTickAt_ == window.end) lastTickAt_ = window.start;
      }
      if (*interrupted_ > 0) reportDropped();
      return CaptureDecision::idle();
    }
    if (const auto& described = ownership.owner; described && described->applicationID) {
      owner = RunningAppRef{described->applicationID, described->name, described->pid};
      input.declaredSourceBundleID = described->applicationID;
    }
  }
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
  if (decision.kind != CaptureDecision::Case::idle && decision.kind != CaptureDecision::Case::paused) {
    noteExamined(count, input.expected);
  }

  switch (decision.kind) {
    case CaptureDecision::Case::idle:
    case CaptureDecision::Case::paused: return decision;
    case CaptureDecision::Case::vetoed: {
      {
        std::lock_guard lock(mutex_);
        lastSeen_ = count;
      }
      finish([this, verdict = decision.verdict, attribution, owner] {
        {
          std::lock_guard lock(mutex_);
          accepted_.reset();
        }
        if (verdict) reportRefused(*verdict, attribution, owner);
        if (verdict && verdict->kind == GateVerdict::Case::abortNoPermission) {
          publish(ClipCoreEvent::pausedByAccessBehavior(pasteboard_.accessBehavior()));
        } else if (verdict) {
          publish(ClipCoreEvent::rejected(*verdict));
        }
      });
      return decision;
    }
    case CaptureDecision::Case::capture: {
      std::optional<CapturedContent> content = readCapture(items, count);
      const std::int64_t bytes = content ? content->byteSize : 0;
      finish(
          [this, content = std::move(content), count, window, owner] {
            {
              std::lock_guard lock(mutex_);
              accepted_.reset();
            }
            if (content) capture(*content, count, window, owner);
          },
          bytes);
      return decision;
    }
    case CaptureDecision::Case::ownWrite: {
      std::optional<std::string> id = decision.itemID;
      {
        std::lock_guard lock(mutex_);
        lastSeen_ = count;
        // The writer's word for this very change, come while the tick read, names the item: the
        // marker need not be read back, and a read that times out on a busy desktop loses nothing.
        if (!id && expected_ && expected_->changeCount == count) id = expected_->itemID;
        // A newer expectation set meanwhile stays for its own change. One for this change (or an
        // older one) that came while the tick read is done with: the writer's word can come
        // after the change notice, and a stale expectation would name its item for the next
        // own write.
        if (expected_ == input.expected || (expected_ && expected_->changeCount <= count)) expected_.reset();
      }
      if (!id) id = selfWriteID(items);
      {
        std::lock_guard lock(mutex_);
        if (id) unnamedOwnWrite_.reset();
        else unnamedOwnWrite_ = count;
      }
      finish([this, id, count] { finishOwnWrite(id, count); });
      return CaptureDecision::ownWrite(id);
    }
  }
  return decision;
}

std::int64_t ClipboardMonitor::storeTime() {
  lastStoredAt_ = std::max(now_(), lastStoredAt_ + 1);
  return lastStoredAt_;
}

void ClipboardMonitor::finishOwnWrite(const std::optional<std::string>& id, std::int64_t count) {
  {
    std::lock_guard lock(mutex_);
    accepted_.reset();
  }
  if (!id) return;
  bool touched = false;
  try {
    store_.touch(*id, storeTime());
    touched = true;
  } catch (const std::exception& failure) {
    reportStoreFailure(StoreOperation::touch, *id, {}, failure);
  }
  {
    std::lock_guard lock(mutex_);
    accepted_ = ExpectedWrite{count, *id};
  }
  if (touched) publish(ClipCoreEvent::touchedOwnWrite(*id));
}

std::optional<CapturedContent> ClipboardMonitor::readCapture(const PasteboardItemList& items, std::int64_t at) {
  std::optional<CapturedContent> content = selector_.select(items);
  // The monitor stops and cut the read short: the change is not finished, and a later start
  // reads it again.
  if (!content && *interrupted_ > 0 && pasteboard_.lastReadFailure() == PasteboardReadFailure::interrupted) {
    reportDropped();
    return std::nullopt;
  }
  // The owner went while it was read (its transfers stop then): nothing could be read of it,
  // which is not an empty clipboard.
  if (!content && pasteboard_.changeCount() != at) {
    bool gone = false;
    {
      std::lock_guard lock(mutex_);
      if (retrying_ == at) retrying_.reset();
      gone = offered(at);
    }
    // An empty clipboard that a newer copy replaced lost nothing.
    if (gone) reportGoneWhileRead(at);
    return std::nullopt;
  }
  if (!content) {
    bool finished = false;
    {
      std::lock_guard lock(mutex_);
      if (!items.empty() || emptyRetries_ >= emptyRetryLimit) {
        lastSeen_ = at;
        emptyRetries_ = 0;
        retrying_.reset();
        finished = true;
      } else {
        ++emptyRetries_;
        retrying_ = at;
      }
    }
    // A change that ends here is no copy kept: said, so that none goes without a word. An owner
    // that offered what is stored but gave none of it (its answers did not come, or it was
    // larger than the pasteboard reads) is told apart, and the user is told of it too.
    if (finished) {
      const bool offered = !items.empty() && RepresentationSelector::offersWantedType(items);
      const bool tooLarge = offered && pasteboard_.lastReadFailure() == PasteboardReadFailure::tooLarge;
      ClipLogRecord record;
      record.event = "clipboard.refused";
      record.fields.emplace_back("reason", items.empty() ? "nothingOffered"
                                           : tooLarge    ? "tooLarge"
                                           : offered     ? "nothingRead"
                                                         : "nothingWorthStoring");
      log(std::move(record));
      if (offered) finish([this, tooLarge] { publish(ClipCoreEvent::notRead(tooLarge)); });
    }
    return std::nullopt;
  }
  {
    std::lock_guard lock(mutex_);
    emptyRetries_ = 0;
    retrying_.reset();
  }
  // The pasteboard changed while it was read: the next tick takes the newer content.
  if (pasteboard_.changeCount() != at) {
    reportGoneWhileRead(at);
    return std::nullopt;
  }
  {
    std::lock_guard lock(mutex_);
    lastSeen_ = at;
  }
  return content;
}

void ClipboardMonitor::capture(const CapturedContent& content, std::int64_t at, Window window,
                               const std::optional<RunningAppRef>& owner) {
  SourceAttribution source = attribution_(window.start, window.end);
  const SourceAttribution standingSource = standing(source);
  if (auto denied = deniedCandidate(standingSource)) {
    const GateVerdict verdict = GateVerdict::abortDeniedApp(*denied);
    reportRefused(verdict, standingSource);
    publish(ClipCoreEvent::rejected(verdict));
    return;
  }
  // The owner of the contents is the source where the pasteboard tells it; the application in
  // front may be another one altogether (a terminal that ran xclip, a window clicked since).
  if (owner) source = SourceAttribution{owner, std::nullopt, false, source.hintURL};
  SourceNames names;
  {
    std::lock_guard lock(mutex_);
    names = names_;
  }
  if (names) names(source);

  if (content.canonicalText) {
    const SecretVerdict verdict = filter_.scan(*content.canonicalText);
    for (const std::size_t position : verdict.newlyTimedOut) reportPatternTimeOut(position);
    if (verdict.isReject()) {
      const DetectorID detector = *verdict.rejectedBy;
      const bool keepsPlaceholder = source.primary && source.primary->bundleID;
      ClipLogRecord record;
      record.event = "clipboard.blocked";
      record.fields.emplace_back("detector", std::string(rawValue(detector)));
      record.fields.emplace_back("stored", keepsPlaceholder ? "true" : "false");
      log(std::move(record));
      if (keepsPlaceholder) {
        try {
          (void)store_.insertRedacted(content.kind, detector, content.byteSize, source, storeTime());
          publish(ClipCoreEvent::blocked(detector, true));
        } catch (const std::exception& failure) {
          reportStoreFailure(StoreOperation::insertRedacted, {}, rawValue(content.kind), failure);
        }
      } else {
        publish(ClipCoreEvent::blocked(detector, false));
      }
      return;
    }
  }

  try {
    const InsertOutcome outcome = store_.insert(content, source, storeTime());
    {
      std::lock_guard lock(mutex_);
      accepted_ = ExpectedWrite{at, outcome.id()};
    }
    if (outcome.wasDeduped()) publish(ClipCoreEvent::deduped(outcome.id()));
    else publish(ClipCoreEvent::captured(outcome.id(), content.kind, content.byteSize));
  } catch (const std::exception& failure) {
    reportStoreFailure(StoreOperation::insert, {}, rawValue(content.kind), failure);
  }
}

void ClipboardMonitor::log(ClipLogRecord record) const {
  ClipLog sink;
  {
    std::lock_guard lock(mutex_);
    sink = log_;
  }
  if (sink) sink(record);
}

void ClipboardMonitor::reportStoreFailure(StoreOperation operation, const std::string& itemID,
                                          std::string_view kindText, const std::exception& failure) {
  ClipLogRecord record;
  record.event = operation == StoreOperation::touch ? "clipboard.touchFailed" : "clipboard.captureFailed";
  record.level = ClipLogRecord::Level::error;
  record.fields.emplace_back("operation", std::string(rawValue(operation)));
  if (!kindText.empty()) record.fields.emplace_back("kind", std::string(kindText));
  record.fields.emplace_back("error", std::string(failureKind(failure)));
  log(std::move(record));
  publish(ClipCoreEvent::storeFailed(operation, itemID, failure.what(), isDiskFull(failure)));
}

void ClipboardMonitor::reportPatternTimeOut(std::size_t position) {
  ClipLogRecord record;
  record.event = "clipboard.patternTimedOut";
  record.level = ClipLogRecord::Level::error;
  record.fields.emplace_back("pattern", std::to_string(position));
  log(std::move(record));
}

void ClipboardMonitor::reportRefused(const GateVerdict& verdict, const SourceAttribution& attribution,
                                     const std::optional<RunningAppRef>& owner) const {
  ClipLogRecord record;
  record.event = "clipboard.refused";
  record.fields.emplace_back("reason", std::string(caseName(verdict.kind)));
  // The denied application by its process, which the log names by its id.
  if (verdict.kind == GateVerdict::Case::abortDeniedApp) {
    std::vector<RunningAppRef> candidates = attribution.candidates();
    if (owner) candidates.insert(candidates.begin(), *owner);
    for (const auto& app : candidates) {
      if (app.bundleID == verdict.payload && app.pid > 0) {
        record.fields.emplace_back("pid", std::to_string(app.pid));
        break;
      }
    }
  }
  log(std::move(record));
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
