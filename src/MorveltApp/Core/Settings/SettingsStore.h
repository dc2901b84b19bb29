#pragma once
// The key-to-value store under the typed settings. Each value is the JSON text of a typed
// setting ("\"balanced\"", "3", "{\"correct\":{...}}"); the store keeps it as given.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace morvelt::app {

class SettingsStore {
 public:
  // Gets the status text of a failure of the store itself (a settings file that could not be
  // read or written); called on the thread that met it, outside the store's lock.
  using FailureHandler = std::function<void(const std::string& statusText)>;

  virtual ~SettingsStore() = default;

  // The JSON text stored under the key, or nothing when the key holds nothing.
  [[nodiscard]] virtual std::optional<std::string> data(std::string_view key) = 0;
  // Stores the JSON text under the key; nothing removes the key.
  virtual void set(std::optional<std::string> json, std::string_view key) = 0;
  // Stores that keep their values in memory never fail and never call it.
  virtual void setFailureHandler(FailureHandler /*handler*/) {}
};

}  // namespace morvelt::app
