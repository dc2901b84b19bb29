/*
 * Rebuilds pasteboard items from stored representations and hands them over in a single write; the
 * grouping itself touches no pasteboard.
 */
#include "ClipCore/PasteboardWriter.h"

#include <algorithm>
#include <map>

#include "ClipCore/RepresentationSelector.h"

namespace morvelt::clip {

std::vector<PasteboardWriteItem> PasteboardWriter::groups(const std::vector<CapturedRep>& reps, bool plainTextOnly) {
  // The ordered map sorts the items and closes gaps: indexes 0, 2 and 5 become the first, second
  // and third item.
  std::map<std::int64_t, PasteboardWriteItem> byIndex;
  for (const auto& rep : reps) {
    if (rep.uti == RepresentationSelector::bookmarkType) continue;
    byIndex[rep.itemIndex].emplace_back(rep.uti, rep.data);
  }
  std::vector<PasteboardWriteItem> items;
  items.reserve(byIndex.size());
  for (auto& [index, group] : byIndex) {
    if (plainTextOnly) {
      PasteboardWriteItem plain;
      for (auto& pair : group) {
        if (pair.first == RepresentationSelector::plainPriority[0]) plain.push_back(pair);
      }
      // A group without plain text, such as a lone image, keeps all its representations even when
      // plain text is asked for.
      if (!plain.empty()) group = std::move(plain);
    }
    items.push_back(std::move(group));
  }
  return items;
}

std::int64_t PasteboardWriter::write(const std::vector<CapturedRep>& reps, std::string_view itemID, bool plainTextOnly,
                                     PasteboardReading& into) const {
  auto items = groups(reps, plainTextOnly);
  if (items.empty()) return into.changeCount();
  return into.write(items, itemID);
}

}  // namespace morvelt::clip
