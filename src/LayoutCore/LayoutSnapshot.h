#pragma once
// An immutable picture of the supported layouts at one moment, which table to use for the
// live active layout, and the candidate tables minus the ones the user switched off.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "LayoutCore/LayoutResolver.h"
#include "LayoutCore/LayoutTable.h"

namespace morvelt::layout {

struct LayoutSnapshot {
  // One table per resolved layout, under its representative's identifier.
  std::map<std::string, LayoutTable, std::less<>> tables;
  // The tables of the enabled layouts, in preference order.
  std::vector<LayoutTable> candidates;
  // The system's current layout when the snapshot was made, exactly as the source gave it.
  std::optional<std::string> activeID;
  std::uint32_t keyboardType = 0;
  // Every alias that is not itself a representative -> its representative.
  std::map<std::string, std::string, std::less<>> aliases;
  // 0 for a snapshot never published by a catalog.
  std::uint64_t generation = 0;

  static LayoutSnapshot from(const std::vector<ResolvedLayout>& resolved, std::optional<std::string> activeID,
                             std::uint32_t keyboardType, std::uint64_t generation);

  // The table stored under exactly this identifier.
  [[nodiscard]] const LayoutTable* table(std::string_view sourceID) const;
  // The identifier of the table that serves this one: itself, or the representative of an alias.
  [[nodiscard]] std::optional<std::string> representative(std::string_view sourceID) const;
  // The table of the identifier's representative.
  [[nodiscard]] const LayoutTable* tableForActive(std::string_view sourceID) const;
  // `tableForActive` of `activeID`.
  [[nodiscard]] const LayoutTable* activeTable() const;

  // Same keyboard type, active identifier, candidate identifiers (as sets), table identifiers,
  // aliases and table contents. The generation is not compared.
  [[nodiscard]] bool isEquivalent(const LayoutSnapshot& other) const;
};

// Which table to use now, for a snapshot and the system's live active layout, and whether the
// catalog should refresh its active layout or rebuild.
struct LayoutLease {
  std::optional<std::string> activeID;
  bool needsRefresh = false;
  bool needsRebuild = false;
  std::uint64_t generation = 0;

  static LayoutLease resolve(const LayoutSnapshot& snapshot, std::optional<std::string_view> liveActiveID);

  friend bool operator==(const LayoutLease&, const LayoutLease&) = default;
};

namespace LayoutSelection {

// The tables whose own identifier is not excluded, in their input order (aliases never match).
std::vector<LayoutTable> candidates(const std::vector<LayoutTable>& tables,
                                    const std::set<std::string, std::less<>>& excluding);

}  // namespace LayoutSelection
}  // namespace morvelt::layout
