#pragma once
// The two lookup tables the main thread fills and the delegate queue reads when a word
// completes: input-source identifiers by slot, and application ids by process id.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace morvelt::keytap {

// A small slot number (1 to 255, 0 for none) for each input-source identifier. A slot, once
// given, belongs to its identifier for the life of the process.
class InputSourceSlots {
 public:
  static constexpr int capacity = 255;

  InputSourceSlots() = default;
  InputSourceSlots(const InputSourceSlots&) = delete;
  InputSourceSlots& operator=(const InputSourceSlots&) = delete;

  // The identifier's slot, given now when it is new; 0 when the table is full.
  std::uint8_t slot(std::string_view identifier);
  [[nodiscard]] std::optional<std::string> identifier(std::uint8_t slot) const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> identifiers_;
  std::unordered_map<std::string, std::uint8_t> slots_;
};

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
