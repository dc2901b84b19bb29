/*
 * Numbers identifiers in the order they first appear and looks them up both ways, under one mutex.
 */
#include "KeyTapCore/InputSourceSlots.h"

namespace morvelt::keytap {

std::uint8_t InputSourceSlots::slot(std::string_view identifier) {
  std::lock_guard lock(mutex_);
  const std::string key(identifier);
  if (auto it = slots_.find(key); it != slots_.end()) return it->second;
  // Tested after the lookup, so a full table still finds known identifiers, and a new slot never
  // exceeds 255.
  if (identifiers_.size() >= static_cast<std::size_t>(capacity)) return 0;
  identifiers_.push_back(key);
  const auto given = static_cast<std::uint8_t>(identifiers_.size());
  slots_.emplace(key, given);
  return given;
}

std::optional<std::string> InputSourceSlots::identifier(std::uint8_t slot) const {
  if (slot == 0) return std::nullopt;
  std::lock_guard lock(mutex_);
  if (slot > identifiers_.size()) return std::nullopt;
  // Slot 1 is index 0.
  return identifiers_[slot - 1u];
}

}  // namespace morvelt::keytap
