#pragma once
// What the clipboard monitor publishes, one value per finished action, and the bounded stream
// that carries the values to their one consumer.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ClipCore/CaptureGate.h"
#include "ClipCore/ClipItem.h"
#include "ClipCore/RetentionSweeper.h"
#include "ClipCore/SecretFilter.h"

namespace morvelt::clip {

// Which store operation failed.
enum class StoreOperation : std::uint8_t { insert, insertRedacted, touch };
std::string_view rawValue(StoreOperation operation) noexcept;

struct ClipCoreEvent {
  enum class Case : std::uint8_t {
    captured,                // itemID, clipKind, byteSize
    deduped,                 // itemID
    touchedOwnWrite,         // itemID
    blocked,                 // detector, stored
    rejected,                // verdict
    pausedByAccessBehavior,  // access
    missedWhileSuspended,    // count
    swept,                   // report
    // A store operation failed (operation, itemID when known, failure text, diskFull): the
    // change was not stored, or the program's own item was not raised.
    storeFailed,
    // A copy offered what is kept but gave none of it (tooLarge: larger than the clipboard
    // reads; else it did not come in time): nothing was stored.
    notRead,
  };
  Case kind = Case::captured;
  std::string itemID;
  ClipKind clipKind = ClipKind::text;
  std::int64_t byteSize = 0;
  DetectorID detector = DetectorID::jwt;
  bool stored = false;
  std::optional<GateVerdict> verdict;
  PasteboardAccess access = PasteboardAccess::default_;
  std::int64_t count = 0;
  SweepReport report;
  StoreOperation operation = StoreOperation::insert;
  std::string failure;
  bool diskFull = false;  // the store found no room on the disk
  bool tooLarge = false;  // notRead: larger than the clipboard reads

  static ClipCoreEvent captured(std::string id, ClipKind kind, std::int64_t bytes);
  static ClipCoreEvent deduped(std::string id);
  static ClipCoreEvent touchedOwnWrite(std::string id);
  static ClipCoreEvent blocked(DetectorID detector, bool stored);
  static ClipCoreEvent rejected(GateVerdict verdict);
  static ClipCoreEvent pausedByAccessBehavior(PasteboardAccess access);
  static ClipCoreEvent missedWhileSuspended(std::int64_t count);
  static ClipCoreEvent swept(SweepReport report);
  static ClipCoreEvent storeFailed(StoreOperation operation, std::string itemID, std::string failure,
                                   bool diskFull = false);
  static ClipCoreEvent notRead(bool tooLarge);

  friend bool operator==(const ClipCoreEvent&, const ClipCoreEvent&) = default;
};
std::string_view caseName(ClipCoreEvent::Case kind) noexcept;
std::string describe(const ClipCoreEvent& event);
std::ostream& operator<<(std::ostream& os, const ClipCoreEvent& event);

// The newest 64 events the consumer has not taken yet; a 65th drops the oldest waiting one.
class ClipEventStream {
 public:
  static constexpr std::size_t capacity = 64;

  void push(ClipCoreEvent event);
  // The next event, waiting at most `timeout`; nothing when none came.
  std::optional<ClipCoreEvent> next(std::chrono::milliseconds timeout);
  std::optional<ClipCoreEvent> tryNext();
  // Called with every pushed event as well (on the pushing thread), for consumers that would
  // rather be told than wait.
  void setObserver(std::function<void(const ClipCoreEvent&)> observer);
  [[nodiscard]] std::size_t dropped() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<ClipCoreEvent> waiting_;
  std::size_t dropped_ = 0;
  std::function<void(const ClipCoreEvent&)> observer_;
};

// The seam to the application's diagnostic log: one record per event, its fields already
// rendered (no user text), at info or error level.
struct ClipLogRecord {
  enum class Level : std::uint8_t { info, error };
  std::string event;
  std::vector<std::pair<std::string, std::string>> fields;
  Level level = Level::info;
  // "event key=value key=value".
  [[nodiscard]] std::string rendered() const;
};
using ClipLog = std::function<void(const ClipLogRecord&)>;

}  // namespace morvelt::clip
