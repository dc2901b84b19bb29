#pragma once
// Which of a copy's representations are worth storing, what kind of item it is, and which
// plain text stands for it (content hash, search text, preview).

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ClipCore/ClipItem.h"
#include "ClipCore/RichText.h"
#include "Platform/Clipboard/Pasteboard.h"

namespace morvelt::clip {

class RepresentationSelector {
 public:
  // A file reference kept beside a copied file address (nothing when the file cannot be
  // referenced, for example when it does not exist).
  using Bookmarker = std::function<std::optional<Bytes>(std::string_view fileURL)>;

  static constexpr std::array<std::string_view, 4> imagePriority{"public.png", "public.heic", "public.jpeg",
                                                                 "public.tiff"};
  static constexpr std::array<std::string_view, 3> richTextPriority{"public.rtf", "com.apple.flat-rtfd", "public.html"};
  static constexpr std::array<std::string_view, 1> plainPriority{"public.utf8-plain-text"};
  static constexpr std::array<std::string_view, 1> filePriority{"public.file-url"};
  static constexpr std::string_view urlType = "public.url";
  static constexpr std::string_view colorType = "com.apple.cocoa.pasteboard.color";
  static constexpr std::string_view promiseType = "com.apple.pasteboard.promised-file-content-type";
  static constexpr std::string_view chromiumSourceURL = "org.chromium.source-url";
  static constexpr std::string_view bookmarkType = "com.morvelt.file-bookmark";
  static constexpr std::array<std::string_view, 3> dropPrefixes{"dyn.", "CorePasteboardFlavorType ",
                                                                "com.microsoft.ole.source."};
  static constexpr std::array<std::string_view, 7> dropExact{"public.utf16-external-plain-text",
                                                             "NSStringPboardType",
                                                             "NeXT TIFF v4.0 pasteboard type",
                                                             "Apple PNG pasteboard type",
                                                             "NeXT Rich Text Format v1.0 pasteboard type",
                                                             "Apple URL pasteboard type",
                                                             "NSFilenamesPboardType"};
  static constexpr std::array<std::string_view, 2> wordLinkTypes{"com.microsoft.ObjectLink",
                                                                 "com.microsoft.Link-Source"};
  static constexpr std::string_view wordExtraDrop = "com.adobe.pdf";
  static constexpr std::int64_t htmlLimit = 1'048'576;
  static constexpr std::int64_t textCapBytes = 262'144;
  static constexpr std::int64_t previewLimit = 512;
  // The items of one copy whose representations are kept (a list of addresses is one item
  // per address); the items after them give only their text, within its cap.
  static constexpr std::size_t itemLimit = 1'000;

  // `decoder` must outlive the selector. Without a bookmarker, files are referenced by
  // `fileReference`.
  explicit RepresentationSelector(const RichTextDecoding& decoder, Bookmarker bookmark = {});

  // One capture from the pasteboard's items, or nothing when no item offered anything worth
  // storing. Never fails: a failing step only drops its own contribution. The text, when
  // there is one, is valid UTF-8 without NUL: a source whose text is not is passed over.
  [[nodiscard]] std::optional<CapturedContent> select(const PasteboardItemList& items) const;

  // The types of one item that take part in selection, in the item's order.
  static std::vector<std::string> candidates(const std::vector<std::string>& types);
  // Whether some item offers a type the selection would read (its data may still not come).
  static bool offersWantedType(const PasteboardItemList& items);
  // The first priority entry among the candidates; else, for an image slot or with a
  // conformance type, the first known candidate conforming to it.
  static std::optional<std::string> winner(std::span<const std::string_view> priority,
                                           const std::vector<std::string>& candidates, bool isImage,
                                           std::optional<std::string_view> conformingTo);

  // A file reference of a local file address: its path, device and inode as JSON; nothing
  // when the address is not a "file:" URL, its path is not UTF-8 text without NUL, or the
  // file cannot be examined.
  static std::optional<Bytes> fileReference(std::string_view fileURL);
  // The file's name, a space and its folder's name ("notes.txt Documents"); nothing when the
  // address's names do not decode to UTF-8 text without NUL.
  static std::optional<std::string> fileText(std::string_view fileURL);

 private:
  std::optional<std::string> canonicalText(const std::vector<std::pair<std::string, Bytes>>& read,
                                           const std::optional<std::string>& plain) const;

  const RichTextDecoding& decoder_;
  Bookmarker bookmark_;
};

}  // namespace morvelt::clip
