#pragma once
// The X11 clipboard (the CLIPBOARD selection) as a pasteboard.
//
// The change count is our own counter: it moves on every XFixes selection-owner notification
// from another client and on each of our own writes. Listing and reading run on a connection
// of their own (TARGETS, then each target, INCR transfers, at most one second per reply: an
// owner can hang); a listing is kept until the count moves, so an idle poll costs no X
// traffic. An owner that leaves TARGETS unanswered is asked again on the next few listings of
// the same change, so a copy from a busy application is not lost to one slow reply. Writing takes ownership of the selection; a thread of its own serves other clients'
// requests (TARGETS, TIMESTAMP, MULTIPLE and every offered target, INCR for large data) until
// another client takes the selection.
//
// MIME targets map to type identifiers: UTF8_STRING and text/plain;charset=utf-8 to
// "public.utf8-plain-text", text/plain and STRING to "public.plain-text", text/html, text/rtf,
// image/png, image/jpeg, image/tiff and friends to their types, text/uri-list to one item per
// address ("public.file-url" for files, "public.url" for others), text/x-moz-url to
// "public.url", "x-kde-passwordManagerHint" to "org.nspasteboard.ConcealedType", and the
// program's own marker "application/x-morvelt-item" to "com.morvelt.fromMorvelt". Other targets
// keep their MIME names.

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Clipboard/Pasteboard.h"

namespace morvelt {

namespace X11Clipboard {
inline constexpr std::string_view ownMarkerTarget = "application/x-morvelt-item";
inline constexpr std::string_view passwordHintTarget = "x-kde-passwordManagerHint";

// The type identifier a MIME target stands for; nothing for the selection protocol's own
// targets (TARGETS, TIMESTAMP, ...) and for text/uri-list, which becomes one item per address.
std::optional<std::string> typeOfTarget(std::string_view target);
// The MIME targets a type is offered under, in order of preference.
std::vector<std::string> targetsOfType(std::string_view type);
// Splits a text/uri-list: comments and blank lines dropped, CR LF or LF separated.
std::vector<std::string> uriListEntries(std::string_view list);
}  // namespace X11Clipboard

class LinuxPasteboard final : public PasteboardReading {
 public:
  struct Options {
    std::string display;                // empty: $DISPLAY
    std::string selection = "CLIPBOARD";
    std::chrono::milliseconds replyTimeout{1000};
    std::size_t maxBytes = std::size_t{256} << 20;  // larger data reads as absent
  };

  // Nothing when the display cannot be opened or lacks XFixes.
  static std::unique_ptr<LinuxPasteboard> open(const Options& options);
  static std::unique_ptr<LinuxPasteboard> open() { return open(Options{}); }
  ~LinuxPasteboard() override;
  LinuxPasteboard(const LinuxPasteboard&) = delete;
  LinuxPasteboard& operator=(const LinuxPasteboard&) = delete;

  // The selection's name ("CLIPBOARD").
  [[nodiscard]] const std::string& name() const noexcept;
  // Whether this process owns the selection now.
  [[nodiscard]] bool ownsSelection() const;

  [[nodiscard]] std::int64_t changeCount() const override;
  // X11 declares nothing for the clipboard as a whole: always empty.
  [[nodiscard]] std::set<std::string> boardTypes() const override;
  [[nodiscard]] PasteboardItemList items() const override;
  // Desktops have no pasteboard privacy setting: always `default`.
  [[nodiscard]] PasteboardAccess accessBehavior() const override;
  std::int64_t prepareForNewContents(bool currentHostOnly) override;
  std::int64_t write(const std::vector<PasteboardWriteItem>& items, std::string_view marker) override;

  struct Impl;

 private:
  explicit LinuxPasteboard(std::shared_ptr<Impl> impl);
  std::shared_ptr<Impl> impl_;
};

// The name the clipboard code uses for the desktop's pasteboard.
using SystemPasteboard = LinuxPasteboard;

}  // namespace morvelt
