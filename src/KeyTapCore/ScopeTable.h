#pragma once
// Application ids by process id: a table the main thread fills and the delegate queue reads
// when a word completes.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace morvelt::keytap {

// The application id of each process that has been in front.
class ScopeTable {
 public:
  ScopeTable() = default;
  ScopeTable(const ScopeTable&) = delete;
  ScopeTable& operator=(const ScopeTable&) = delete;

  // Stores the id for the process, or removes the entry when there is none.
  void publish(std::int32_t pid, std::optional<std::string> bundleID);
  [[nodiscard]] std::optional<std::string> bundleID(std::int32_t pid) const;

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::int32_t, std::string> table_;
};

}  // namespace morvelt::keytap
