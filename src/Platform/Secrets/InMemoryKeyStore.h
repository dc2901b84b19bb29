#pragma once
// The key store in memory, for tests and console modes, with injected faults.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Secrets/KeyStore.h"

namespace morvelt {

// Items in memory, under one lock.
class InMemoryKeyStore final : public KeyStore {
 public:
  struct Item {
    std::vector<std::uint8_t> secret;
    std::string label;
  };

  Result<std::optional<std::vector<std::uint8_t>>, KeyStoreError> read(std::string_view service,
                                                                       std::string_view account) override;
  Result<Ok, KeyStoreError> write(std::string_view service, std::string_view account,
                                  std::span<const std::uint8_t> secret, std::string_view label) override;
  Result<Ok, KeyStoreError> remove(std::string_view service, std::string_view account) override;

  // For tests: what is stored, and injected faults.
  std::optional<Item> item(std::string_view service, std::string_view account) const;
  void failEveryCallWith(std::optional<KeyStoreError> error);

 private:
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, Item> items_;
  std::optional<KeyStoreError> failure_;
};

}  // namespace morvelt
