#pragma once
// One history item as a long list shows it: what its line needs (a short preview, the kind, the
// size, the times, the pin and the blocked state, the source application) and nothing heavy: no
// content, no search text, no thumbnail or icon bytes. A list of a hundred thousand of these
// stays small; thumbnails and icons are read on their own when a row comes into view.

#include <cstdint>
#include <optional>
#include <string>

#include "ClipCore/ClipItem.h"

namespace morvelt::clip {

struct ClipListRow {
  // The longest preview a list row carries, in characters.
  static constexpr std::int64_t previewLimit = 160;

  std::int64_t rowid = 0;
  std::string id;
  ClipKind kind = ClipKind::text;
  std::optional<std::string> previewText;  // the stored preview, cut to `previewLimit`
  std::int64_t byteSize = 0;
  std::int64_t createdAt = 0;
  std::int64_t useCount = 0;
  bool pinned = false;
  std::int64_t redaction = 0;
  std::optional<std::string> redactionReason;
  bool hasThumbnail = false;
  // The application that most recently supplied the item (the filter's application when the
  // list is filtered by one); none when no known application did.
  std::optional<std::string> sourceBundleID;
  std::optional<std::string> sourceAppName;

  friend bool operator==(const ClipListRow&, const ClipListRow&) = default;
};

}  // namespace morvelt::clip
