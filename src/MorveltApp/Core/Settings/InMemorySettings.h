#pragma once
// Settings kept in memory only: for tests and the console modes that build windows, so they
// neither read nor change the user's settings. Safe from any thread.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "MorveltApp/Core/Settings/SettingsStore.h"

namespace morvelt::app {

class InMemorySettings final : public SettingsStore {
 public:
  explicit InMemorySettings(std::map<std::string, std::string, std::less<>> initial = {});

  [[nodiscard]] std::optional<std::string> data(std::string_view key) override;
  void set(std::optional<std::string> json, std::string_view key) override;

  // Everything stored, for tests.
  [[nodiscard]] std::map<std::string, std::string, std::less<>> snapshot() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::string, std::less<>> storage_;
};

}  // namespace morvelt::app
