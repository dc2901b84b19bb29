#include "KeyTapCore/ScopeTable.h"

namespace morvelt::keytap {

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
