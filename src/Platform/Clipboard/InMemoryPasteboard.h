#pragma once
// A pasteboard in memory, for tests and console modes. Its change count moves by one for
// every declaration of new items, every preparation and every write (unless writes are
// swallowed); it records what was written and which types were read from which item. Items
// are live handles like the system's: data comes from the contents standing at their position
// when asked. Like the desktop's clipboard it tells its observers of every change (on the
// changing thread), unless it is set to give no notices, as a platform without them.

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Clipboard/Pasteboard.h"

namespace morvelt {

class InMemoryPasteboard final : public PasteboardReading {
 public:
  struct Write {
    std::vector<PasteboardWriteItem> items;  // as written, the marker pair included
    std::string marker;
    bool currentHostOnly = true;
  };
  // One data read: the item's position and the type asked for.
  struct Read {
    std::size_t index = 0;
    std::string type;
    friend bool operator==(const Read&, const Read&) = default;
  };
  // Called after a data read, outside the lock (a test can change the contents mid-capture).
  using ReadHook = std::function<void(std::size_t index, std::string_view type)>;

  explicit InMemoryPasteboard(std::int64_t changeCount = 0);

  // Replaces the contents as another application would; the new change count.
  std::int64_t declare(std::vector<PasteboardWriteItem> items, std::set<std::string> boardTypes = {});
  // Convenience: one item with one type.
  std::int64_t declareText(std::string_view type, std::string_view text);
  void setAccessBehavior(PasteboardAccess access);
  // Swallowed writes change nothing and leave the change count where it was.
  void setSwallowWrites(bool swallow);
  void setReadHook(ReadHook hook);
  // Without notices `observeChanges` registers nothing and readers must poll.
  void setGivesNotices(bool gives);
  // The application that owns the contents, until it is set again; `pending`: not yet told.
  void setOwner(std::optional<PasteboardOwner> owner, bool pending = false);
  // While set, every data read gives nothing, for this reason.
  void setUnreadable(std::optional<PasteboardReadFailure> failure);
  // While set, every data read waits as for an owner that sends without end: until reads are
  // interrupted (it then gives nothing, `interrupted`) or this is unset.
  void setStalledReads(bool stalled);
  // Whether a data read waits in a stall now.
  [[nodiscard]] bool readStalled() const;
  // Another application asks for the contents (a paste), from the process `requestor` (nothing:
  // the request does not tell); `requestsServed` counts them from the first call on (before it, it
  // tells nothing).
  void serveRequest(std::optional<std::int32_t> requestor = std::nullopt);

  [[nodiscard]] std::vector<PasteboardWriteItem> contents() const;
  [[nodiscard]] std::vector<Write> writes() const;
  [[nodiscard]] std::vector<Read> reads() const;
  [[nodiscard]] int preparations() const;
  [[nodiscard]] std::optional<bool> lastPreparationHostOnly() const;
  void clearRecords();

  // PasteboardReading
  [[nodiscard]] std::int64_t changeCount() const override;
  [[nodiscard]] std::set<std::string> boardTypes() const override;
  [[nodiscard]] PasteboardItemList items() const override;
  [[nodiscard]] PasteboardAccess accessBehavior() const override;
  std::int64_t prepareForNewContents(bool currentHostOnly) override;
  std::int64_t write(const std::vector<PasteboardWriteItem>& items, std::string_view marker) override;
  [[nodiscard]] Registration observeChanges(ChangeObserver observer) override;
  [[nodiscard]] PasteboardOwnership ownership() const override;
  [[nodiscard]] PasteboardReadFailure lastReadFailure() const override;
  [[nodiscard]] Registration interruptReads() override;
  [[nodiscard]] std::optional<std::int64_t> requestsServed(std::optional<std::int32_t> byProcess) const override;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

// The name the clipboard code uses for the in-memory pasteboard.
using FakePasteboard = InMemoryPasteboard;

}  // namespace morvelt
