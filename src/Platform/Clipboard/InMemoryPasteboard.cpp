/*
 * Simulates a pasteboard in memory, with switches that make it stall, fail, swallow writes or give
 * no notices, and with records of what was done to it. The state sits in one shared block, which
 * item readers and interrupt registrations keep alive beyond the pasteboard itself. A change
 * alters the contents and raises the change count under the lock, then tells the observers after
 * releasing it, so that an observer may call back in. Data reads look at the contents of that
 * moment, not at those present when the items were listed.
 */
#include "Platform/Clipboard/InMemoryPasteboard.h"

#include <algorithm>

#include "Platform/Base/ObserverList.h"

namespace morvelt {

std::string_view name(PasteboardAccess access) noexcept {
  switch (access) {
    case PasteboardAccess::default_: return "default";
    case PasteboardAccess::ask: return "ask";
    case PasteboardAccess::alwaysAllow: return "alwaysAllow";
    case PasteboardAccess::alwaysDeny: return "alwaysDeny";
  }
  // Reached just for a value outside the enumerators, such as one made by a cast.
  return "default";
}

struct InMemoryPasteboard::State {
  // Held to read or alter the values below, and released while a stalled read waits on `changed`.
  mutable std::mutex mutex;
  std::int64_t changeCount = 0;
  std::set<std::string> boardTypes;
  std::vector<PasteboardWriteItem> items;
  PasteboardAccess access = PasteboardAccess::default_;
  bool swallowWrites = false;
  std::vector<Write> writes;
  std::vector<Read> reads;
  int preparations = 0;
  std::optional<bool> lastPreparationHostOnly;
  ReadHook readHook;
  bool givesNotices = true;
  PasteboardOwnership ownership;
  std::optional<PasteboardReadFailure> unreadable;
  bool lastInterrupted = false;  // the newest data read was cut short
  bool stalled = false;
  int stalledReads = 0;  // data reads waiting in the stall now
  int interrupting = 0;  // live registrations of interruptReads
  std::condition_variable changed;
  // The process of each request served, nothing where it did not tell; none before the first.
  std::optional<std::vector<std::optional<std::int32_t>>> served;
  ObserverList<PasteboardChange> observers;  // told outside the lock
};

namespace {

std::vector<std::string> typesOf(const PasteboardWriteItem& item) {
  std::vector<std::string> types;
  types.reserve(item.size());
  for (const auto& [type, data] : item) types.push_back(type);
  return types;
}

// Reads one position of the live board. Its type list is a snapshot from when it was made, while
// availableType and data look up the current item at `index_`: after a new declaration the same
// reader gives the new item's bytes, or nothing if there are too few items.
class Item final : public PasteboardItemReading {
 public:
  Item(std::shared_ptr<InMemoryPasteboard::State> state, std::size_t index, std::vector<std::string> types)
      : state_(std::move(state)), index_(index), types_(std::move(types)) {}

  [[nodiscard]] std::vector<std::string> types() const override { return types_; }

  [[nodiscard]] std::optional<std::string> availableType(const std::vector<std::string>& from) const override {
    std::lock_guard lock(state_->mutex);
    if (index_ >= state_->items.size()) return std::nullopt;
    const auto& live = state_->items[index_];
    // The caller's order decides, not the item's: asked for B then A on an item that holds A and
    // B, it returns B.
    for (const auto& wanted : from) {
      if (std::any_of(live.begin(), live.end(), [&](const auto& pair) { return pair.first == wanted; })) return wanted;
    }
    return std::nullopt;
  }

  [[nodiscard]] std::optional<PasteboardBytes> data(std::string_view forType) const override {
    std::optional<PasteboardBytes> answer;
    InMemoryPasteboard::ReadHook hook;
    {
      std::unique_lock lock(state_->mutex);
      // Recorded before the stall and the lookup, so reads that wait or find nothing are in the
      // records too.
      state_->reads.push_back({index_, std::string(forType)});
      hook = state_->readHook;
      if (state_->stalled) {
        ++state_->stalledReads;
        state_->changed.notify_all();
        // The wait gives up the lock, so the contents may change meanwhile; that is why the index
        // is checked after it.
        state_->changed.wait(lock, [&] { return !state_->stalled || state_->interrupting > 0; });
        --state_->stalledReads;
      }
      // Sampled after the wait, so a read released by interruptReads counts as cut short, as does
      // one that starts while an interruption is live. The next data read overwrites it.
      state_->lastInterrupted = state_->interrupting > 0;
      if (index_ < state_->items.size() && !state_->unreadable && state_->interrupting == 0) {
        for (const auto& [type, bytes] : state_->items[index_]) {
          if (type == forType) {
            answer = bytes;
            break;
          }
        }
      }
    }
    // Called without the lock, so the hook may use the pasteboard itself. The answer is already
    // taken, so a hook that changes the contents does not alter this read.
    if (hook) hook(index_, forType);
    return answer;
  }

 private:
  std::shared_ptr<InMemoryPasteboard::State> state_;
  std::size_t index_;
  std::vector<std::string> types_;
};

}  // namespace

InMemoryPasteboard::InMemoryPasteboard(std::int64_t changeCount) : state_(std::make_shared<State>()) {
  state_->changeCount = changeCount;
}

// Emptiness is tested before `items` is moved away. From a count of 7, a declaration returns 8 and
// tells the observers 8, even if another thread changes the board in between, because both use the
// local copy.
std::int64_t InMemoryPasteboard::declare(std::vector<PasteboardWriteItem> items, std::set<std::string> boardTypes) {
  std::int64_t count = 0;
  bool empty = false;
  {
    std::lock_guard lock(state_->mutex);
    empty = items.empty();
    state_->items = std::move(items);
    state_->boardTypes = std::move(boardTypes);
    count = ++state_->changeCount;
  }
  state_->observers.notify(PasteboardChange{count, empty});
  return count;
}

std::int64_t InMemoryPasteboard::declareText(std::string_view type, std::string_view text) {
  return declare({{{std::string(type), PasteboardBytes(text.begin(), text.end())}}});
}

void InMemoryPasteboard::setAccessBehavior(PasteboardAccess access) {
  std::lock_guard lock(state_->mutex);
  state_->access = access;
}

void InMemoryPasteboard::setSwallowWrites(bool swallow) {
  std::lock_guard lock(state_->mutex);
  state_->swallowWrites = swallow;
}

void InMemoryPasteboard::setReadHook(ReadHook hook) {
  std::lock_guard lock(state_->mutex);
  state_->readHook = std::move(hook);
}

void InMemoryPasteboard::setGivesNotices(bool gives) {
  std::lock_guard lock(state_->mutex);
  state_->givesNotices = gives;
}

void InMemoryPasteboard::setOwner(std::optional<PasteboardOwner> owner, bool pending) {
  std::lock_guard lock(state_->mutex);
  state_->ownership = PasteboardOwnership{std::move(owner), pending};
}

void InMemoryPasteboard::setUnreadable(std::optional<PasteboardReadFailure> failure) {
  std::lock_guard lock(state_->mutex);
  state_->unreadable = failure;
}

void InMemoryPasteboard::setStalledReads(bool stalled) {
  {
    std::lock_guard lock(state_->mutex);
    state_->stalled = stalled;
  }
  state_->changed.notify_all();
}

bool InMemoryPasteboard::readStalled() const {
  std::lock_guard lock(state_->mutex);
  return state_->stalledReads > 0;
}

void InMemoryPasteboard::serveRequest(std::optional<std::int32_t> requestor) {
  std::lock_guard lock(state_->mutex);
  // The first request creates the list, which keeps "none served yet" apart from a count of zero.
  if (!state_->served) state_->served.emplace();
  state_->served->push_back(requestor);
}

std::optional<std::int64_t> InMemoryPasteboard::requestsServed(std::optional<std::int32_t> byProcess) const {
  std::lock_guard lock(state_->mutex);
  if (!state_->served) return std::nullopt;
  return std::count_if(state_->served->begin(), state_->served->end(), [&](const std::optional<std::int32_t>& by) {
    // A request whose process is unknown matches whichever process is asked about. With 10,
    // unknown and 20 served, asking for 10 gives 2 and naming no process gives 3.
    return !byProcess || !by || *by == *byProcess;
  });
}

PasteboardOwnership InMemoryPasteboard::ownership() const {
  std::lock_guard lock(state_->mutex);
  return state_->ownership;
}

PasteboardReadFailure InMemoryPasteboard::lastReadFailure() const {
  std::lock_guard lock(state_->mutex);
  // An interruption takes precedence over the failure set by setUnreadable.
  if (state_->lastInterrupted) return PasteboardReadFailure::interrupted;
  return state_->unreadable.value_or(PasteboardReadFailure::none);
}

Registration InMemoryPasteboard::interruptReads() {
  {
    std::lock_guard lock(state_->mutex);
    ++state_->interrupting;
  }
  state_->changed.notify_all();
  // Interruptions are counted, so with two live, undoing one still leaves reads cut short. Nobody
  // is notified here, as a falling count cannot end a stall wait.
  return Registration([state = state_] {
    std::lock_guard lock(state->mutex);
    --state->interrupting;
  });
}

Registration InMemoryPasteboard::observeChanges(ChangeObserver observer) {
  {
    std::lock_guard lock(state_->mutex);
    // The setting matters at the moment of registering; observers added earlier still hear of
    // changes after notices are turned off.
    if (!state_->givesNotices) return {};
  }
  return state_->observers.add(std::move(observer));
}

std::vector<PasteboardWriteItem> InMemoryPasteboard::contents() const {
  std::lock_guard lock(state_->mutex);
  return state_->items;
}

std::vector<InMemoryPasteboard::Write> InMemoryPasteboard::writes() const {
  std::lock_guard lock(state_->mutex);
  return state_->writes;
}

std::vector<InMemoryPasteboard::Read> InMemoryPasteboard::reads() const {
  std::lock_guard lock(state_->mutex);
  return state_->reads;
}

int InMemoryPasteboard::preparations() const {
  std::lock_guard lock(state_->mutex);
  return state_->preparations;
}

std::optional<bool> InMemoryPasteboard::lastPreparationHostOnly() const {
  std::lock_guard lock(state_->mutex);
  return state_->lastPreparationHostOnly;
}

// Contents, change count and served requests stay as they are.
void InMemoryPasteboard::clearRecords() {
  std::lock_guard lock(state_->mutex);
  state_->writes.clear();
  state_->reads.clear();
  state_->preparations = 0;
  state_->lastPreparationHostOnly.reset();
}

std::int64_t InMemoryPasteboard::changeCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->changeCount;
}

std::set<std::string> InMemoryPasteboard::boardTypes() const {
  std::lock_guard lock(state_->mutex);
  return state_->boardTypes;
}

PasteboardItemList InMemoryPasteboard::items() const {
  std::lock_guard lock(state_->mutex);
  PasteboardItemList list;
  list.reserve(state_->items.size());
  for (std::size_t i = 0; i < state_->items.size(); ++i) {
    list.push_back(std::make_shared<Item>(state_, i, typesOf(state_->items[i])));
  }
  return list;
}

PasteboardAccess InMemoryPasteboard::accessBehavior() const {
  std::lock_guard lock(state_->mutex);
  return state_->access;
}

// Clearing is a change of its own: from a count of 5, preparing gives 6 and a following write
// gives 7, with a notice for each.
std::int64_t InMemoryPasteboard::prepareForNewContents(bool currentHostOnly) {
  std::int64_t count = 0;
  {
    std::lock_guard lock(state_->mutex);
    ++state_->preparations;
    state_->lastPreparationHostOnly = currentHostOnly;
    state_->items.clear();
    state_->boardTypes.clear();
    count = ++state_->changeCount;
  }
  state_->observers.notify(PasteboardChange{count, true});
  return count;
}

std::int64_t InMemoryPasteboard::write(const std::vector<PasteboardWriteItem>& items, std::string_view marker) {
  std::int64_t count = 0;
  bool empty = false;
  {
    std::lock_guard lock(state_->mutex);
    std::vector<PasteboardWriteItem> marked = items;
    for (auto& item : marked) {
      item.emplace_back(std::string(pasteboardOwnMarkerType), PasteboardBytes(marker.begin(), marker.end()));
    }
    // The record keeps the items with the marker added, as they would land on the board.
    state_->writes.push_back({marked, std::string(marker), true});
    // A swallowed write is on record but changes neither contents nor count and notifies nobody,
    // so the caller gets the old count back.
    if (state_->swallowWrites) return state_->changeCount;
    empty = marked.empty();
    state_->items = std::move(marked);
    state_->boardTypes.clear();
    count = ++state_->changeCount;
  }
  state_->observers.notify(PasteboardChange{count, empty});
  return count;
}

}  // namespace morvelt
