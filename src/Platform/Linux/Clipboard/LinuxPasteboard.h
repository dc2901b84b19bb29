#pragma once
// The X11 clipboard (the CLIPBOARD selection) as a pasteboard.
//
// The change count is our own counter: it moves on every XFixes selection-owner notification
// from another client and on each of our own writes, and observers are told of each move at
// once. A server without XFixes gives no notices: reading the count then asks the server for
// the selection's owner and the owner for its TIMESTAMP. Listing and reading run on a
// connection of their own (TARGETS, then each target, INCR transfers, at most one second per
// reply: an owner can hang, and a transfer stops as soon as the owner changes); a listing is
// kept until the count moves, so an idle poll costs no X traffic. An owner that leaves TARGETS unanswered is asked
// again on the next few listings of the same change, so a copy from a busy application is not lost to one slow reply.
// A large copy comes in parts (INCR): it is read for as long as each part comes within the reply time, up to
// `maxBytes`; why a read gave nothing (not in time, too large) is told by `lastReadFailure`. A window of ours that
// a transfer was given up on stays until the owner changes, so an owner still writing to it does not fail.
// The owner of each change is described (`Options::describeOwner`: its process and application) as soon as the
// notice names its window, beside the reading of its contents; a description that has not come when asked for is
// told as pending. Reads of other owners' contents stop at once while `interruptReads` holds, so a reader that
// stops waits for no owner, however slowly it sends.
// Writing takes ownership of the selection; a thread of its own serves other clients' requests (TARGETS, TIMESTAMP,
// MULTIPLE and every offered target, INCR for large data) until another client takes the selection. Targets and type
// identifiers map to each other as X11Clipboard says.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Clipboard/Pasteboard.h"

namespace morvelt::linux_clipboard {

class LinuxPasteboard final : public PasteboardReading {
 public:
  struct Options {
    std::string display;  // empty: $DISPLAY
    std::string selection = "CLIPBOARD";
    std::chrono::milliseconds replyTimeout{1000};
    std::size_t maxBytes = std::size_t{256} << 20;  // larger data reads as absent
    // False: no notices even where the server has XFixes; the count is read by asking, as on a
    // server without it.
    bool changeNotices = true;
    // The application behind an owner window (another client's); none: owners are not told.
    std::function<std::optional<PasteboardOwner>(std::uint32_t window)> describeOwner;
    // The process behind the window a request for this program's contents names (the client that
    // reads them); none: requests are counted for every process. Called on the serving thread.
    std::function<std::optional<std::int32_t>(std::uint32_t window)> requestorProcess;
  };

  // Nothing when the display cannot be opened.
  static std::unique_ptr<LinuxPasteboard> open(const Options& options);
  static std::unique_ptr<LinuxPasteboard> open() { return open(Options{}); }
  ~LinuxPasteboard() override;
  LinuxPasteboard(const LinuxPasteboard&) = delete;
  LinuxPasteboard& operator=(const LinuxPasteboard&) = delete;

  // The selection's name ("CLIPBOARD").
  [[nodiscard]] const std::string& name() const noexcept;
  // Whether this process owns the selection now.
  [[nodiscard]] bool ownsSelection() const;
  // Whether the server announces new owners (XFixes); without, the count is read by asking.
  [[nodiscard]] bool givesNotices() const noexcept;

  [[nodiscard]] std::int64_t changeCount() const override;
  // X11 declares nothing for the clipboard as a whole: always empty.
  [[nodiscard]] std::set<std::string> boardTypes() const override;
  [[nodiscard]] PasteboardItemList items() const override;
  // Desktops have no pasteboard privacy setting: always `default`.
  [[nodiscard]] PasteboardAccess accessBehavior() const override;
  std::int64_t prepareForNewContents(bool currentHostOnly) override;
  std::int64_t write(const std::vector<PasteboardWriteItem>& items, std::string_view marker) override;
  // Told on the serving thread; inactive without XFixes.
  [[nodiscard]] Registration observeChanges(ChangeObserver observer) override;
  // The owner of the listed change as `describeOwner` tells it; waits (at most the reply time)
  // for the description the change notice started, pending when it has not come by then.
  [[nodiscard]] PasteboardOwnership ownership() const override;
  [[nodiscard]] PasteboardReadFailure lastReadFailure() const override;
  [[nodiscard]] Registration interruptReads() override;
  // Requests for the data of what this pasteboard wrote, answered on the serving thread; those of
  // a process as `requestorProcess` tells them.
  [[nodiscard]] std::optional<std::int64_t> requestsServed(std::optional<std::int32_t> byProcess) const override;

  struct Impl;

 private:
  explicit LinuxPasteboard(std::shared_ptr<Impl> impl);
  std::shared_ptr<Impl> impl_;
};

// The name the clipboard code uses for the desktop's pasteboard.
using SystemPasteboard = LinuxPasteboard;

}  // namespace morvelt::linux_clipboard
