/*
 * Indexes the resolved layouts and answers which stored table serves an identifier. Lookups for
 * the active layout pass through representative(), which turns an alias into a key of the table
 * map, and the lease judges the live identifier by the same mapping. Returned table pointers refer
 * to the snapshot's own map, so they must not outlive it.
 */
#include "LayoutCore/LayoutSnapshot.h"

#include <algorithm>

#include "LayoutCore/InputSourceID.h"

namespace morvelt::layout {
namespace {

std::vector<std::string_view> sortedCandidateIDs(const std::vector<LayoutTable>& candidates) {
  std::vector<std::string_view> ids;
  ids.reserve(candidates.size());
  for (const LayoutTable& t : candidates) ids.push_back(t.sourceID());
  std::sort(ids.begin(), ids.end());
  return ids;
}

}  // namespace

LayoutSnapshot LayoutSnapshot::from(const std::vector<ResolvedLayout>& resolved, std::optional<std::string> activeID,
                                    std::uint32_t keyboardType, std::uint64_t generation) {
  LayoutSnapshot s;
  for (const ResolvedLayout& layout : resolved) {
    s.tables.insert_or_assign(layout.table.sourceID(), layout.table);
    if (layout.isEnabled) s.candidates.push_back(layout.table);
    for (const std::string& alias : layout.aliases) {
      if (alias != layout.table.sourceID()) s.aliases.insert_or_assign(alias, layout.table.sourceID());
    }
  }
  s.activeID = std::move(activeID);
  s.keyboardType = keyboardType;
  s.generation = generation;
  return s;
}

const LayoutTable* LayoutSnapshot::table(std::string_view sourceID) const {
  const auto it = tables.find(sourceID);
  return it == tables.end() ? nullptr : &it->second;
}

std::optional<std::string> LayoutSnapshot::representative(std::string_view sourceID) const {
  // A table's own identifier wins over an alias entry, and an alias counts only if its target has
  // a table, so a returned identifier is always a key of the table map.
  if (tables.contains(sourceID)) return std::string(sourceID);
  const auto alias = aliases.find(sourceID);
  if (alias != aliases.end() && tables.contains(alias->second)) return alias->second;
  return std::nullopt;
}

const LayoutTable* LayoutSnapshot::tableForActive(std::string_view sourceID) const {
  const auto id = representative(sourceID);
  return id ? table(*id) : nullptr;
}

const LayoutTable* LayoutSnapshot::activeTable() const { return activeID ? tableForActive(*activeID) : nullptr; }

bool LayoutSnapshot::isEquivalent(const LayoutSnapshot& other) const {
  // The tables' contents count too: a layout's key map can change under the same identifier
  // (an edited XKB layout), and correctors must then be rebuilt.
  return keyboardType == other.keyboardType && activeID == other.activeID &&
         sortedCandidateIDs(candidates) == sortedCandidateIDs(other.candidates) && tables == other.tables &&
         aliases == other.aliases;
}

LayoutLease LayoutLease::resolve(const LayoutSnapshot& snapshot, std::optional<std::string_view> liveActiveID) {
  LayoutLease lease;
  lease.generation = snapshot.generation;
  std::optional<std::string> firstKey;
  // The fallback is the first identifier in the map's string order, not the most preferred layout;
  // it stays empty when there are no tables.
  if (!snapshot.tables.empty()) firstKey = snapshot.tables.begin()->first;

  if (!liveActiveID) {
    const LayoutTable* active = snapshot.activeTable();
    lease.activeID = active ? std::optional<std::string>(active->sourceID()) : firstKey;
    lease.needsRebuild = snapshot.tables.empty();
    return lease;
  }
  if (const auto live = snapshot.representative(*liveActiveID)) {
    lease.activeID = live;
    const auto held = snapshot.activeID ? snapshot.representative(*snapshot.activeID) : std::nullopt;
    // Both sides are compared as representatives: if B is an alias of A, switching from A to B
    // changes no table and requests no refresh.
    lease.needsRefresh = !held || *held != *live;
    return lease;
  }
  lease.activeID = firstKey;
  lease.needsRefresh = !snapshot.activeID || *snapshot.activeID != *liveActiveID;
  // An identifier with a language passes the resolver's filter, so a rebuild may supply its table.
  // One without a language would be filtered out again, so it requests a rebuild only when there
  // are no tables at all.
  lease.needsRebuild = InputSourceID::language(*liveActiveID).has_value() || snapshot.tables.empty();
  return lease;
}

namespace LayoutSelection {

std::vector<LayoutTable> candidates(const std::vector<LayoutTable>& tables,
                                    const std::set<std::string, std::less<>>& excluding) {
  if (excluding.empty()) return tables;
  std::vector<LayoutTable> kept;
  kept.reserve(tables.size());
  for (const LayoutTable& t : tables) {
    // Excluding an identifier that has no table here changes nothing, and excluding them all gives
    // an empty list.
    if (!excluding.contains(t.sourceID())) kept.push_back(t);
  }
  return kept;
}

}  // namespace LayoutSelection
}  // namespace morvelt::layout
