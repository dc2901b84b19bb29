#pragma once
// One page of a history list and where the page after it starts (none when the list ended).

#include <optional>
#include <vector>

#include "ClipCore/ClipListCursor.h"
#include "ClipCore/ClipListRow.h"

namespace morvelt::clip {

struct ClipListPage {
  std::vector<ClipListRow> rows;
  std::optional<ClipListCursor> next;
  friend bool operator==(const ClipListPage&, const ClipListPage&) = default;
};

}  // namespace morvelt::clip
