#pragma once
// The capture pipeline: ticks that decide, for every change of the pasteboard, between idle,
// paused, the program's own write, a veto and a capture; select what is worth storing, keep
// secrets out, store the capture and publish one event per finished action.
//
// A pasteboard that announces its changes queues a tick with every change, at once; the
// repeating poll stays beside it (and is all there is for a pasteboard without notices): it
// retries a change whose owner has not answered yet. Ticks never overlap: a tick holds the
// monitor's tick lock while it reads and decides, so one change is never processed twice, and
// while a tick is queued no other is queued, so the ticks that pile up while one reads become
// one tick that reads the newest contents. What follows the reading (the store, the accepted
// item, the events) is finished on a queue of its own, in the order of the changes, while the
// next tick already reads: a copy is lost only when its owner is gone before one read could
// take it. Such a change is counted and logged ("clipboard.ownerGone": how many, and how long
// the longest of them held the clipboard), never its content: whether no tick read it (ticks
// that piled up), it went while it was read, or before a retry of an empty listing could find
// its contents. A change that left the clipboard empty (its owner went: the notice tells) took
// no copy with it and is not counted. Every other change that ends without a stored item is logged with its reason
// too ("clipboard.refused": a rule, nothing offered or worth storing, nothing read of what was
// offered, too large), so that no copy goes without a word. A tick reads the change's contents
// before any other work of its own: the source application's names are looked up only once the
// contents are read (`setSourceNames`). Other calls (the expected own write, the denied
// applications, the accepted item) run beside the ticks.
//
// Where the pasteboard tells who owns its contents (`PasteboardReading::ownership`, on X11 the
// selection's owner), the owner is the copy's source and a denied application refuses the copy
// when it owns it, as well as when it is in front; a copy whose owner is not told yet is left
// for the next tick, which waits for it again (a password manager's copy is never stored for
// want of knowing whose it was). Stopping cuts a read under way short ("clipboard.dropped").

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "ClipCore/CaptureGate.h"
#include "ClipCore/CaptureTick.h"
#include "ClipCore/ClipCoreEvent.h"
#include "ClipCore/ClipStore.h"
#include "ClipCore/RepresentationSelector.h"
#include "ClipCore/SecretFilter.h"
#include "Platform/Base/Registration.h"
#include "Platform/Base/SerialQueue.h"
#include "Platform/Clipboard/Pasteboard.h"

namespace morvelt::clip {

class ClipboardMonitor {
 public:
  // Names the source application for a capture window (start and end on the `uptime`
  // clock). Must not wait for the thread that stops the monitor.
  using Attribution = std::function<SourceAttribution(double windowStart, double windowEnd)>;
  using Now = std::function<std::int64_t()>;
  using Uptime = std::function<double()>;
  // Whether an application the attribution names still stands behind the clipboard: it owns
  // the clipboard's contents or is in front now. Any thread.
  using Presence = std::function<bool(const RunningAppRef& app)>;
  // Fills in the names of the applications of an attribution (their desktop entries'), for the
  // stored source. Called only after the contents are read, off the reading thread.
  using SourceNames = std::function<void(SourceAttribution& attribution)>;

  static constexpr std::int64_t emptyRetryLimit = 3;
  // The serial queue every monitor's ticks run on ("com.morvelt.clip.poll").
  static SerialQueue& queue();
  // Milliseconds since 1970, truncated.
  static std::int64_t currentMilliseconds();
  // Seconds on the monotonic clock.
  static double monotonicSeconds();

  // `pasteboard`, `store` and `selector`'s decoder must outlive the monitor. `uptime` must be
  // the source attributor's clock. Made on the main thread (or another that lasts until the
  // process ends): the image readers the queue decodes with are loaded there.
  ClipboardMonitor(PasteboardReading& pasteboard, ClipStore& store, RepresentationSelector selector, CaptureGate gate,
                   SecretFilter filter, CapturePolicy policy, Attribution attribution, Now now = currentMilliseconds,
                   Uptime uptime = monotonicSeconds);
  ~ClipboardMonitor();
  ClipboardMonitor(const ClipboardMonitor&) = delete;
  ClipboardMonitor& operator=(const ClipboardMonitor&) = delete;

  // Polls at the tier's interval, the first tick at once, and ticks at every change notice of
  // the pasteboard; nothing while polling.
  void start();
  // Stops polling and listening and waits for a tick in progress, whose reading it cuts short
  // (the copy it read is dropped, logged as "clipboard.dropped", and read again by a later
  // start); the state is kept for a later start.
  void stop();
  // Cuts the reading under way short, and every reading after it, until the registration goes:
  // for an owner that stops the monitor after other work, so that nobody waits for a sender
  // meanwhile. The copies so cut are dropped as by `stop`.
  [[nodiscard]] Registration interruptReading();
  void setThrottle(ThrottleTier tier);
  [[nodiscard]] ThrottleTier throttle() const;
  [[nodiscard]] std::int64_t lastSeenChangeCount() const;
  [[nodiscard]] bool isPaused() const;
  [[nodiscard]] bool isSuspended() const;
  [[nodiscard]] bool isRunning() const;

  // The item the pasteboard holds as the monitor last accepted it, while it still does.
  std::optional<std::string> acceptedItemID();
  void suspendForLock();
  void resumeAfterUnlock();
  void setPaused(bool paused);
  // The default deny list joined with these application ids.
  void setDeniedApplications(const std::set<std::string>& bundleIDs);
  // Nothing for a change a tick has already finished (it was recognised by its marker then).
  void expectSelfWrite(std::int64_t changeCount, std::string itemID);

  // One poll step, finished when it returns; the decision taken (an own write carries the item
  // identifier used).
  CaptureDecision tick(bool userInitiated);

  ClipEventStream& events() noexcept { return events_; }

  // What the triggers and the ticks did so far, for diagnostics and benchmarks.
  struct Counts {
    std::int64_t notices = 0;  // change notices of the pasteboard
    std::int64_t ticks = 0;    // ticks run, whatever started them
    std::int64_t missed = 0;   // changes gone before a tick could read them
  };
  [[nodiscard]] Counts counts() const;
  // Failures of the store, and user patterns of the secret filter that run out of time, are
  // recorded here too.
  void setLog(ClipLog log);
  // A denied application vetoes a copy only while it stands behind it: an application that was
  // in front once (a password manager closed since) no longer refuses the copies of others.
  // Without it every denied application the attribution names vetoes.
  void setSourcePresence(Presence presence);
  void setSourceNames(SourceNames names);

  // The item identifier the own marker of the first item carrying it holds.
  static std::optional<std::string> selfWriteID(const PasteboardItemList& items);

 private:
  struct Window {
    double start = 0;
    double end = 0;
  };
  // The reading half of a tick, under the tick lock: the decision and, for a capture, the
  // content read; the rest of the change's work is handed to `finish`.
  CaptureDecision read(bool userInitiated);
  // After the content is read, the next tick may read while this change is stored: its work
  // (the store, the accepted item, the events) runs on the monitor's finishing queue, in the
  // order of the changes.
  void finish(std::function<void()> work, std::int64_t bytes = 0);
  // Selects the content of a change to capture; nothing when there is none worth storing (the
  // change is finished or, for an empty clipboard, retried) or the clipboard changed meanwhile.
  std::optional<CapturedContent> readCapture(const PasteboardItemList& items, std::int64_t at);
  void capture(const CapturedContent& content, std::int64_t at, Window window,
               const std::optional<RunningAppRef>& owner);
  void finishOwnWrite(const std::optional<std::string>& id, std::int64_t count);
  // The time a change is stored at: the clock's, and always after the change stored before, so
  // that copies read within one millisecond keep their order in the history.
  std::int64_t storeTime();
  void publish(ClipCoreEvent event);
  void reportStoreFailure(StoreOperation operation, const std::string& itemID, std::string_view kindText,
                          const std::exception& failure);
  // A user pattern of the secret filter ran out of time for the first time: logged by its
  // position, never by its text.
  void reportPatternTimeOut(std::size_t position);
  // A copy refused by a rule: logged with the rule (and a denied application's process), never
  // with its content.
  void reportRefused(const GateVerdict& verdict, const SourceAttribution& attribution,
                     const std::optional<RunningAppRef>& owner = std::nullopt) const;
  void log(ClipLogRecord record) const;
  std::optional<std::string> deniedCandidate(const SourceAttribution& attribution) const;
  // The attribution as far as it may veto: denied applications that no longer stand behind the
  // clipboard (`Presence`) left out.
  SourceAttribution standing(SourceAttribution attribution) const;
  void runTimer();
  void stopTimer();
  // Queues one tick unless one is queued already.
  void queueTick();
  void noticeChange(const PasteboardChange& change);
  // A tick reads `changeCount`: the changes since the last one read went unread (but for our
  // own pending write, and those that left the clipboard empty: no copy went with them).
  void noteExamined(std::int64_t changeCount, const std::optional<ExpectedWrite>& expected);
  // Whether a change offered something to read: all but those whose notice said the clipboard
  // was left empty (where no notice tells, it may have). Under `mutex_`.
  bool offered(std::int64_t changeCount) const;
  // Changes gone unread: counted and logged with the longest time one of them held the
  // clipboard, when the notices tell it.
  void reportGone(std::int64_t missed, std::optional<std::int64_t> longestHeldMs);
  // A change whose owner went while it was read.
  void reportGoneWhileRead(std::int64_t changeCount);
  // A change whose reading the stop cut short.
  void reportDropped();
  // How long a change held the clipboard, from the notices of it and of the next one.
  std::optional<std::int64_t> heldMs(std::int64_t changeCount) const;

  PasteboardReading& pasteboard_;
  ClipStore& store_;
  const RepresentationSelector selector_;
  const SecretFilter filter_;
  const Attribution attribution_;
  const Now now_;
  const Uptime uptime_;

  std::mutex tickMutex_;      // held while a tick reads and decides
  mutable std::mutex mutex_;  // the fields below
  // Replaced whole when the denied applications change, so a tick takes it without copying
  // the deny list.
  std::shared_ptr<const CaptureGate> gate_;
  CapturePolicy policy_;
  double lastTickAt_ = 0;
  std::int64_t lastSeen_ = 0;
  std::optional<ExpectedWrite> expected_;
  // The newest own write a tick finished without knowing its item (its marker could not be
  // read): the writer's word that comes after it still raises the item.
  std::optional<std::int64_t> unnamedOwnWrite_;
  std::optional<ExpectedWrite> accepted_;
  std::int64_t emptyRetries_ = 0;
  ThrottleTier tier_ = ThrottleTier::normal;
  bool paused_ = false;
  std::optional<std::int64_t> suspendedAtCount_;
  ClipLog log_;
  std::int64_t examined_ = 0;  // the newest change a tick has read
  // A change read with nothing listed that the next ticks try again; gone unread when a newer
  // change comes first.
  std::optional<std::int64_t> retrying_;
  struct Notice {
    std::int64_t changeCount = 0;
    std::chrono::steady_clock::time_point at;
    bool empty = false;  // the clipboard was left empty
  };
  std::deque<Notice> noticed_;  // newest last
  Counts counts_;
  std::int64_t lastStoredAt_ = 0;  // on the finishing queue only
  Presence presence_;
  SourceNames names_;

  // The poll timer: a thread that queues a tick on `queue()` every interval.
  mutable std::mutex timerMutex_;
  std::condition_variable timerWake_;
  std::thread timer_;
  bool timerRunning_ = false;
  bool timerStop_ = false;
  bool timerSuspended_ = false;
  bool timerRescheduled_ = false;
  std::shared_ptr<std::atomic<bool>> tickQueued_ = std::make_shared<std::atomic<bool>>(false);
  // The pasteboard's change notices while started.
  Registration notices_;
  // How many cut the reads short now (`interruptReading`).
  std::shared_ptr<std::atomic<int>> interrupted_ = std::make_shared<std::atomic<int>>(0);
  // Work handed to `finish` and not yet done, and the bytes of the content it holds.
  std::atomic<std::int64_t> unfinished_{0};
  std::atomic<std::int64_t> unfinishedBytes_{0};

  ClipEventStream events_;
  // Where each read change is stored and published; declared last, so it ends first.
  SerialQueue finishing_{"com.morvelt.clip.capture"};
};

}  // namespace morvelt::clip
