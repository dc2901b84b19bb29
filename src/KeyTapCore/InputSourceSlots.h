#pragma once
// Input-source identifiers by slot: a table the main thread fills and the delegate queue reads
// when a word completes.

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

}  // namespace morvelt::keytap
