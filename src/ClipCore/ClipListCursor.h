#pragma once
// Where the next page of a history list starts: after this row of this search tier. Lists are
// ordered by tier (lower first), then newest first (creation time, then row id, both
// descending), so a cursor names one place in that order and the next page is read from there
// through the indexes, however deep the list already is.

#include <cstdint>
#include <ostream>

namespace morvelt::clip {

struct ClipListCursor {
  std::int64_t tier = 0;
  std::int64_t createdAt = 0;
  std::int64_t rowid = 0;

  friend bool operator==(const ClipListCursor&, const ClipListCursor&) = default;
  friend std::ostream& operator<<(std::ostream& os, const ClipListCursor& c) {
    return os << "ClipListCursor(" << c.tier << ", " << c.createdAt << ", " << c.rowid << ")";
  }
};

}  // namespace morvelt::clip
