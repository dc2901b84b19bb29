/*
 * Keeps two mutex-guarded tables, one numbering strings for good, the other mapping process ids to
 * replaceable strings; lookups return copies, which outlive the lock.
 */
#include "KeyTapCore/TapTables.h"

namespace morvelt::keytap {

std::uint8_t InputSourceSlots::slot(std::string_view identifier) {
  std::lock_guard lock(mutex_);
  const std::string key(identifier);
  if (auto it = slots_.find(key); it != slots_.end()) return it->second;
  // Checked after the lookup, so a full table still answers for known identifiers; the cap keeps
  // the size within the slot's 8 bits.
  if (identifiers_.size() >= static_cast<std::size_t>(capacity)) return 0;
  identifiers_.push_back(key);
  // Taken after the push: the first identifier gets 1 and sits at index 0, leaving 0 for none.
  const auto given = static_cast<std::uint8_t>(identifiers_.size());
  slots_.emplace(key, given);
  return given;
}

std::optional<std::string> InputSourceSlots::identifier(std::uint8_t slot) const {
  if (slot == 0) return std::nullopt;
  std::lock_guard lock(mutex_);
  if (slot > identifiers_.size()) return std::nullopt;
  return identifiers_[slot - 1u];
}

void ScopeTable::publish(std::int32_t pid, std::optional<std::string> bundleID) {
  std::lock_guard lock(mutex_);
  if (bundleID) {
    table_[pid] = std::move(*bundleID);
  } else {
    table_.erase(pid);
  }
}

std::optional<std::string> ScopeTable::bundleID(std::int32_t pid) const {
  std::lock_guard lock(mutex_);
  auto it = table_.find(pid);
  if (it == table_.end()) return std::nullopt;
  return it->second;
}

}  // namespace morvelt::keytap
