/*
 * Builds clipboard events, renders them as text and hands them from the pushing threads to a
 * consumer through a bounded queue. Each factory starts from a default event, sets its case and
 * fills the fields that case uses; describe picks the same fields by case when it renders them. A
 * pushed event is queued under the mutex, after which waiting readers are woken and the observer
 * is called with the lock released. The queue and the observer both get the event, so a consumer
 * that uses both sees it twice.
 */
#include "ClipCore/ClipCoreEvent.h"

namespace morvelt::clip {

std::string_view rawValue(StoreOperation operation) noexcept {
  switch (operation) {
    case StoreOperation::insert: return "insert";
    case StoreOperation::insertRedacted: return "insertRedacted";
    case StoreOperation::touch: return "touch";
  }
  // Reached only by a value outside the enumeration. Leaving out a default label lets the compiler
  // warn when a new operation has no name here.
  return "insert";
}

// Fields the case does not use keep their defaults. The defaulted equality compares all fields, so
// filling an extra one here would make otherwise equal events differ.
ClipCoreEvent ClipCoreEvent::captured(std::string id, ClipKind kind, std::int64_t bytes) {
  ClipCoreEvent e;
  e.kind = Case::captured;
  e.itemID = std::move(id);
  e.clipKind = kind;
  e.byteSize = bytes;
  return e;
}

ClipCoreEvent ClipCoreEvent::deduped(std::string id) {
  ClipCoreEvent e;
  e.kind = Case::deduped;
  e.itemID = std::move(id);
  return e;
}

ClipCoreEvent ClipCoreEvent::touchedOwnWrite(std::string id) {
  ClipCoreEvent e;
  e.kind = Case::touchedOwnWrite;
  e.itemID = std::move(id);
  return e;
}

ClipCoreEvent ClipCoreEvent::blocked(DetectorID detector, bool stored) {
  ClipCoreEvent e;
  e.kind = Case::blocked;
  e.detector = detector;
  e.stored = stored;
  return e;
}

ClipCoreEvent ClipCoreEvent::rejected(GateVerdict verdict) {
  ClipCoreEvent e;
  e.kind = Case::rejected;
  e.verdict = std::move(verdict);
  return e;
}

ClipCoreEvent ClipCoreEvent::pausedByAccessBehavior(PasteboardAccess access) {
  ClipCoreEvent e;
  e.kind = Case::pausedByAccessBehavior;
  e.access = access;
  return e;
}

ClipCoreEvent ClipCoreEvent::missedWhileSuspended(std::int64_t count) {
  ClipCoreEvent e;
  e.kind = Case::missedWhileSuspended;
  e.count = count;
  return e;
}

ClipCoreEvent ClipCoreEvent::swept(SweepReport report) {
  ClipCoreEvent e;
  e.kind = Case::swept;
  e.report = report;
  return e;
}

ClipCoreEvent ClipCoreEvent::storeFailed(StoreOperation operation, std::string itemID, std::string failure,
                                         bool diskFull) {
  ClipCoreEvent e;
  e.kind = Case::storeFailed;
  e.operation = operation;
  e.itemID = std::move(itemID);
  e.failure = std::move(failure);
  e.diskFull = diskFull;
  return e;
}

ClipCoreEvent ClipCoreEvent::notRead(bool tooLarge) {
  ClipCoreEvent e;
  e.kind = Case::notRead;
  e.tooLarge = tooLarge;
  return e;
}

std::string_view caseName(ClipCoreEvent::Case kind) noexcept {
  switch (kind) {
    case ClipCoreEvent::Case::captured: return "captured";
    case ClipCoreEvent::Case::deduped: return "deduped";
    case ClipCoreEvent::Case::touchedOwnWrite: return "touchedOwnWrite";
    case ClipCoreEvent::Case::blocked: return "blocked";
    case ClipCoreEvent::Case::rejected: return "rejected";
    case ClipCoreEvent::Case::pausedByAccessBehavior: return "pausedByAccessBehavior";
    case ClipCoreEvent::Case::missedWhileSuspended: return "missedWhileSuspended";
    case ClipCoreEvent::Case::swept: return "swept";
    case ClipCoreEvent::Case::storeFailed: return "storeFailed";
    case ClipCoreEvent::Case::notRead: return "notRead";
  }
  return "captured";
}

std::string describe(const ClipCoreEvent& e) {
  std::string text(caseName(e.kind));
  switch (e.kind) {
    case ClipCoreEvent::Case::captured:
      return text + "(" + e.itemID + ", " + std::string(rawValue(e.clipKind)) + ", " + std::to_string(e.byteSize) + ")";
    case ClipCoreEvent::Case::deduped:
    case ClipCoreEvent::Case::touchedOwnWrite: return text + "(" + e.itemID + ")";
    case ClipCoreEvent::Case::blocked:
      return text + "(" + std::string(rawValue(e.detector)) + ", " + (e.stored ? "true" : "false") + ")";
    // The verdict is optional, so a rejected event put together without one prints as
    // "rejected(nil)" instead of dereferencing nothing.
    case ClipCoreEvent::Case::rejected: return text + "(" + (e.verdict ? describe(*e.verdict) : "nil") + ")";
    case ClipCoreEvent::Case::pausedByAccessBehavior: return text + "(" + std::string(name(e.access)) + ")";
    case ClipCoreEvent::Case::missedWhileSuspended: return text + "(" + std::to_string(e.count) + ")";
    case ClipCoreEvent::Case::swept: return text;
    case ClipCoreEvent::Case::storeFailed:
      return text + "(" + std::string(rawValue(e.operation)) + ", " + e.itemID + ", " + e.failure +
             (e.diskFull ? ", diskFull" : "") + ")";
    // Without the flag the bare name is printed, with no empty parentheses.
    case ClipCoreEvent::Case::notRead: return text + (e.tooLarge ? "(tooLarge)" : "");
  }
  return text;
}

std::ostream& operator<<(std::ostream& os, const ClipCoreEvent& event) { return os << describe(event); }

void ClipEventStream::push(ClipCoreEvent event) {
  std::function<void(const ClipCoreEvent&)> observer;
  {
    std::lock_guard lock(mutex_);
    // Copied, not moved, because the observer is still to be given the same event below.
    waiting_.push_back(event);
    // With 64 events waiting, the next push makes 65: the front one goes and the dropped count
    // rises by one, so the event just pushed is never the one lost.
    while (waiting_.size() > capacity) {
      waiting_.pop_front();
      ++dropped_;
    }
    // The observer is copied under the lock and called outside it, so it may call back into this
    // stream without waiting on a mutex its own thread holds. In return, an observer just replaced
    // by another thread can still receive one last event.
    observer = observer_;
  }
  ready_.notify_all();
  if (observer) observer(event);
}

std::optional<ClipCoreEvent> ClipEventStream::next(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // The predicate is tested before waiting and after each wake-up, so an event already queued
  // returns at once. When several readers are woken for one event, those that find the queue empty
  // wait on until their timeout.
  if (!ready_.wait_for(lock, timeout, [&] { return !waiting_.empty(); })) return std::nullopt;
  ClipCoreEvent event = std::move(waiting_.front());
  waiting_.pop_front();
  return event;
}

// A zero timeout still tests the queue once, so a waiting event is returned and an empty queue
// gives nothing.
std::optional<ClipCoreEvent> ClipEventStream::tryNext() { return next(std::chrono::milliseconds(0)); }

// An empty function switches the calls off, since push tests it first. Events pushed earlier are
// not replayed to a new observer.
void ClipEventStream::setObserver(std::function<void(const ClipCoreEvent&)> observer) {
  std::lock_guard lock(mutex_);
  observer_ = std::move(observer);
}

std::size_t ClipEventStream::dropped() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}

std::string ClipLogRecord::rendered() const {
  std::string text = event;
  for (const auto& [key, value] : fields) text += " " + key + "=" + value;
  return text;
}

}  // namespace morvelt::clip
