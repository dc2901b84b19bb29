#pragma once
// The capture pipeline: a repeating poll of the pasteboard that decides, for every change,
// between idle, paused, the program's own write, a veto and a capture; selects what is worth
// storing, keeps secrets out, stores the capture and publishes one event per finished action.
//
// Ticks never overlap: a tick holds the monitor's tick lock from its first read to its last
// write, so one change is never processed twice, and the poll timer skips a firing while a
// tick is still queued or running. Other calls (the expected own write, the denied
// applications, the accepted item) run while a tick waits for the store or the attribution.

#include <chrono>
#include <condition_variable>
#include <cstdint>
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

  static constexpr std::int64_t emptyRetryLimit = 3;
  // The serial queue every monitor's ticks run on ("com.morvelt.clip.poll").
  static SerialQueue& queue();
  // Milliseconds since 1970, truncated.
  static std::int64_t currentMilliseconds();
  // Seconds on the monotonic clock.
  static double monotonicSeconds();

  // `pasteboard`, `store` and `selector`'s decoder must outlive the monitor. `uptime` must be
  // the source attributor's clock.
  ClipboardMonitor(PasteboardReading& pasteboard, ClipStore& store, RepresentationSelector selector, CaptureGate gate,
                   SecretFilter filter, CapturePolicy policy, Attribution attribution, Now now = currentMilliseconds,
                   Uptime uptime = monotonicSeconds);
  ~ClipboardMonitor();
  ClipboardMonitor(const ClipboardMonitor&) = delete;
  ClipboardMonitor& operator=(const ClipboardMonitor&) = delete;

  // Polls at the tier's interval, the first tick at once; nothing while polling.
  void start();
  // Stops polling and waits for a tick in progress; the state is kept for a later start.
  void stop();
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
  void expectSelfWrite(std::int64_t changeCount, std::string itemID);

  // One poll step; the decision taken (an own write carries the item identifier used).
  CaptureDecision tick(bool userInitiated);

  ClipEventStream& events() noexcept { return events_; }
  // Failures of the store, and user patterns of the secret filter that run out of time, are
  // recorded here too.
  void setLog(ClipLog log);
  // A denied application vetoes a copy only while it stands behind it: an application that was
  // in front once (a password manager closed since) no longer refuses the copies of others.
  // Without it every denied application the attribution names vetoes.
  void setSourcePresence(Presence presence);

  // The item identifier the own marker of the first item carrying it holds.
  static std::optional<std::string> selfWriteID(const PasteboardItemList& items);

 private:
  struct Window {
    double start = 0;
    double end = 0;
  };
  void capture(const PasteboardItemList& items, std::int64_t at, Window window);
  void publish(ClipCoreEvent event);
  void reportStoreFailure(StoreOperation operation, const std::string& itemID, std::string_view kindText,
                          const std::exception& failure);
  // A user pattern of the secret filter ran out of time for the first time: logged by its
  // position, never by its text.
  void reportPatternTimeOut(std::size_t position);
  std::optional<std::string> deniedCandidate(const SourceAttribution& attribution) const;
  // The attribution as far as it may veto: denied applications that no longer stand behind the
  // clipboard (`Presence`) left out.
  SourceAttribution standing(SourceAttribution attribution) const;
  void runTimer();
  void stopTimer();

  PasteboardReading& pasteboard_;
  ClipStore& store_;
  const RepresentationSelector selector_;
  const SecretFilter filter_;
  const Attribution attribution_;
  const Now now_;
  const Uptime uptime_;

  std::mutex tickMutex_;      // held by a whole tick
  mutable std::mutex mutex_;  // the fields below
  // Replaced whole when the denied applications change, so a tick takes it without copying
  // the deny list.
  std::shared_ptr<const CaptureGate> gate_;
  CapturePolicy policy_;
  double lastTickAt_ = 0;
  std::int64_t lastSeen_ = 0;
  std::optional<ExpectedWrite> expected_;
  std::optional<ExpectedWrite> accepted_;
  std::int64_t emptyRetries_ = 0;
  ThrottleTier tier_ = ThrottleTier::normal;
  bool paused_ = false;
  std::optional<std::int64_t> suspendedAtCount_;
  ClipLog log_;
  Presence presence_;

  // The poll timer: a thread that queues a tick on `queue()` every interval.
  mutable std::mutex timerMutex_;
  std::condition_variable timerWake_;
  std::thread timer_;
  bool timerRunning_ = false;
  bool timerStop_ = false;
  bool timerSuspended_ = false;
  bool timerRescheduled_ = false;
  std::shared_ptr<std::atomic<bool>> tickQueued_ = std::make_shared<std::atomic<bool>>(false);

  ClipEventStream events_;
};

}  // namespace morvelt::clip
