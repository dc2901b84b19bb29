#pragma once
// The key-to-value store under the typed settings. Each value is the JSON text of a typed
// setting ("\"balanced\"", "3", "{\"correct\":{...}}"); the store keeps it as given.

#include <optional>
#include <string>
#include <string_view>

namespace morvelt::app {

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;

  // The JSON text stored under the key, or nothing when the key holds nothing.
  [[nodiscard]] virtual std::optional<std::string> data(std::string_view key) = 0;
  // Stores the JSON text under the key; nothing removes the key.
  virtual void set(std::optional<std::string> json, std::string_view key) = 0;
};

}  // namespace morvelt::app
