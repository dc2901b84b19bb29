/*
 * Holds settings as text in a map behind one mutex, without checking that the text is JSON.
 */
#include "MorveltApp/Core/Settings/InMemorySettings.h"

#include <utility>

namespace morvelt::app {

InMemorySettings::InMemorySettings(std::map<std::string, std::string, std::less<>> initial)
    : storage_(std::move(initial)) {}

// Returns a copy made under the lock, so a later set() cannot change it.
std::optional<std::string> InMemorySettings::data(std::string_view key) {
  std::lock_guard lock(mutex_);
  const auto found = storage_.find(key);
  if (found == storage_.end()) return std::nullopt;
  return found->second;
}

void InMemorySettings::set(std::optional<std::string> json, std::string_view key) {
  std::lock_guard lock(mutex_);
  if (json) {
    storage_.insert_or_assign(std::string(key), std::move(*json));
  } else if (const auto found = storage_.find(key); found != storage_.end()) {
    // Removing an absent key does nothing.
    storage_.erase(found);
  }
}

std::map<std::string, std::string, std::less<>> InMemorySettings::snapshot() const {
  std::lock_guard lock(mutex_);
  return storage_;
}

}  // namespace morvelt::app
