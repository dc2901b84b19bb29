#pragma once
// The clipboard as the capture and paste-back code see it: a change count, the types declared
// on it, its items (each offering data under several type identifiers), the user's privacy
// setting for programmatic access, and writing with the program's own marker.
//
// Types are uniform type identifiers ("public.utf8-plain-text", "public.png"); the Linux
// pasteboard maps the X11 selection's MIME targets to and from them. Items are live handles:
// their data is fetched from whatever stands at their position when it is asked for, while
// `types()` keeps the list seen when the item was listed.
//
// A pasteboard that knows when its contents change says so to its observers; one that does
// not (a platform without change notices) is only polled.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Base/Registration.h"

namespace morvelt {

using PasteboardBytes = std::vector<std::uint8_t>;

// The type the program puts on every item it writes; its data is the marker text (UTF-8).
inline constexpr std::string_view pasteboardOwnMarkerType = "com.morvelt.fromMorvelt";

// The user's privacy setting for programmatic pasteboard access. `default_` is the case
// "default" (a keyword in C++).
enum class PasteboardAccess : std::int64_t { default_ = 0, ask = 1, alwaysAllow = 2, alwaysDeny = 3 };

// The case of a raw value 0 to 3; nothing for any other value.
constexpr std::optional<PasteboardAccess> pasteboardAccess(std::int64_t raw) noexcept {
  if (raw < 0 || raw > 3) return std::nullopt;
  return static_cast<PasteboardAccess>(raw);
}
// "default", "ask", "alwaysAllow", "alwaysDeny".
std::string_view name(PasteboardAccess access) noexcept;

// The application behind the clipboard's contents, as the platform tells it: on X11 the client
// whose window owns the selection.
struct PasteboardOwner {
  std::int32_t pid = -1;  // -1 when its process cannot be told
  // Its application id (the desktop id a toolkit publishes, else its window class), else the
  // name of its program (a command such as xclip has no window); nothing when neither is known.
  std::optional<std::string> applicationID;
  std::string name;  // for people: its window class or its program's name
  friend bool operator==(const PasteboardOwner&, const PasteboardOwner&) = default;
};

// One move of the change count, as a pasteboard that knows when it changes tells it: the new
// count, and whether the clipboard was left empty by it (its owner went, or it was cleared),
// so that the change offers nothing to read.
struct PasteboardChange {
  std::int64_t changeCount = 0;
  bool empty = false;
  friend bool operator==(const PasteboardChange&, const PasteboardChange&) = default;
};

// Who owns the contents, as far as the platform tells: the owner (nothing when nobody owns them,
// the platform does not tell, or they are this program's own), or that its description is still
// coming (a busy desktop tells a new owner late): a copy whose owner is not yet known waits for
// it, since it may be one the owner's application refuses.
struct PasteboardOwnership {
  std::optional<PasteboardOwner> owner;
  bool pending = false;
  friend bool operator==(const PasteboardOwnership&, const PasteboardOwnership&) = default;
};

// Why data asked for did not come: not within the time the pasteboard waits for each part of
// it, larger than the pasteboard reads, or cut short because the reader stops (`interruptReads`).
enum class PasteboardReadFailure : std::uint8_t { none, notInTime, tooLarge, interrupted };

class PasteboardItemReading {
 public:
  virtual ~PasteboardItemReading() = default;
  // The item's types in the pasteboard's order, as they were when the item was listed.
  [[nodiscard]] virtual std::vector<std::string> types() const = 0;
  // The first of `from`, in that order, that the item offers now; nothing when none.
  [[nodiscard]] virtual std::optional<std::string> availableType(const std::vector<std::string>& from) const = 0;
  // The item's data for a type now; nothing when the item or the data is gone.
  [[nodiscard]] virtual std::optional<PasteboardBytes> data(std::string_view forType) const = 0;
};

using PasteboardItemList = std::vector<std::shared_ptr<const PasteboardItemReading>>;

// One item to write: its (type, data) pairs in order.
using PasteboardWriteItem = std::vector<std::pair<std::string, PasteboardBytes>>;

class PasteboardReading {
 public:
  // Told of each move of the change count, on a thread of the pasteboard's.
  using ChangeObserver = std::function<void(const PasteboardChange& change)>;

  virtual ~PasteboardReading() = default;
  [[nodiscard]] virtual std::int64_t changeCount() const = 0;
  // The types declared on the pasteboard as a whole.
  [[nodiscard]] virtual std::set<std::string> boardTypes() const = 0;
  [[nodiscard]] virtual PasteboardItemList items() const = 0;
  [[nodiscard]] virtual PasteboardAccess accessBehavior() const = 0;
  // Clears the pasteboard for new contents (restricted to this computer when asked); the
  // change count of the cleared pasteboard.
  virtual std::int64_t prepareForNewContents(bool currentHostOnly) = 0;
  // Replaces the contents with `items`, each also carrying the own marker type with `marker`,
  // always restricted to this computer; the change count of the new contents.
  virtual std::int64_t write(const std::vector<PasteboardWriteItem>& items, std::string_view marker) = 0;
  // Tells `observer` of every move of the change count (another application's copy, or a write
  // through this pasteboard) until the registration is undone. An inactive registration when
  // the pasteboard gives no such notice. The observer must return at once and must not wait
  // for the thread that undoes its registration.
  [[nodiscard]] virtual Registration observeChanges(ChangeObserver /*observer*/) { return {}; }
  // Who owns the contents the items were last listed from.
  [[nodiscard]] virtual PasteboardOwnership ownership() const { return {}; }
  // The owner alone; nothing also while it is still being told.
  [[nodiscard]] std::optional<PasteboardOwner> owner() const { return ownership().owner; }
  // Why the newest data read of another application's contents gave nothing (`none` when it
  // came, or nothing says); `interrupted` also for a listing cut short.
  [[nodiscard]] virtual PasteboardReadFailure lastReadFailure() const { return PasteboardReadFailure::none; }
  // Ends the reads of other applications' contents under way at once, and refuses new ones, for
  // as long as the registration lives: they give nothing (`interrupted`), and `ownership` waits
  // for no description. A reader that stops is bounded so, whatever the owner does (a large copy
  // sent in small parts for long, or without end). Inactive where reads never wait.
  [[nodiscard]] virtual Registration interruptReads() { return {}; }
  // How many requests for this program's own contents (their data, not the list of their types)
  // other applications made since the pasteboard opened: a paste into another application shows
  // as one. With `byProcess`, only those of that process where the request tells who made it (a
  // request whose maker is not known counts for every process): another clipboard tool's read is
  // no paste into the target. Nothing where the platform does not tell.
  [[nodiscard]] virtual std::optional<std::int64_t> requestsServed(std::optional<std::int32_t> /*byProcess*/) const {
    return std::nullopt;
  }
};

}  // namespace morvelt
