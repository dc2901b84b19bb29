#pragma once
// Which kinds of items a store query keeps: every kind, or only the listed ones. The filter is
// part of the query, so a limit counts only the rows that pass it.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ClipCore/ClipItem.h"

namespace morvelt::clip {

struct ClipKindFilter {
  std::vector<ClipKind> kinds;  // empty: every kind

  ClipKindFilter() = default;
  ClipKindFilter(std::nullopt_t) {}               // NOLINT: every kind, as a missing kind reads
  ClipKindFilter(ClipKind kind) : kinds{kind} {}  // NOLINT: one kind
  ClipKindFilter(std::optional<ClipKind> kind) {  // NOLINT: one kind, or every kind
    if (kind) kinds.push_back(*kind);
  }
  explicit ClipKindFilter(std::span<const ClipKind> any) : kinds(any.begin(), any.end()) {}

  [[nodiscard]] bool restricts() const noexcept { return !kinds.empty(); }
  // " AND <column> IN (?, ...)" with one parameter per kind appended to `params`; nothing
  // when every kind passes.
  [[nodiscard]] std::string sql(std::string_view column, std::vector<SQLValue>& params) const;

  friend bool operator==(const ClipKindFilter&, const ClipKindFilter&) = default;
};

}  // namespace morvelt::clip
