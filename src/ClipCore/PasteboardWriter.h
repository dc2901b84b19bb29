#pragma once
// Turns a stored item's representations back into pasteboard items and writes them with the
// program's own marker.

#include <cstdint>
#include <string_view>
#include <vector>

#include "ClipCore/ClipItem.h"
#include "Platform/Clipboard/Pasteboard.h"

namespace morvelt::clip {

struct PasteboardWriter {
  // The pasteboard items the representations make: grouped by item index (gaps closed, in
  // ascending order), file bookmarks left out, and with `plainTextOnly` each group that has a
  // "public.utf8-plain-text" representation reduced to it.
  static std::vector<PasteboardWriteItem> groups(const std::vector<CapturedRep>& reps, bool plainTextOnly);

  // Writes the groups with `itemID` as the marker text and returns the new change count; with
  // nothing to write, writes nothing and returns the current change count.
  std::int64_t write(const std::vector<CapturedRep>& reps, std::string_view itemID, bool plainTextOnly,
                     PasteboardReading& into) const;
};

}  // namespace morvelt::clip
