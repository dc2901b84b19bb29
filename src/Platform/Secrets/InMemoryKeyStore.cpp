/*
 * Keeps the secrets in a map keyed by service and account together, each method holding the one
 * mutex throughout. Reading, writing and removing check the injected failure before they touch the
 * map, so a failed call changes nothing; `item` skips that check and shows what is stored even
 * while failures are injected.
 */
#include "Platform/Secrets/InMemoryKeyStore.h"

namespace morvelt {

Result<std::optional<std::vector<std::uint8_t>>, KeyStoreError> InMemoryKeyStore::read(std::string_view service,
                                                                                       std::string_view account) {
  std::lock_guard lock(mutex_);
  if (failure_) return fail(*failure_);
  const auto it = items_.find({std::string(service), std::string(account)});
  // A missing item is a success with an empty optional, distinct from an error and from a stored
  // secret of zero bytes.
  if (it == items_.end()) return std::optional<std::vector<std::uint8_t>>{};
  return std::optional<std::vector<std::uint8_t>>{it->second.secret};
}

Result<Ok, KeyStoreError> InMemoryKeyStore::write(std::string_view service, std::string_view account,
                                                  std::span<const std::uint8_t> secret, std::string_view label) {
  std::lock_guard lock(mutex_);
  if (failure_) return fail(*failure_);
  // `operator[]` adds an empty entry for a new key, so creating and replacing take the same path.
  auto& item = items_[{std::string(service), std::string(account)}];
  item.secret.assign(secret.begin(), secret.end());
  item.label = std::string(label);
  return Ok{};
}

Result<Ok, KeyStoreError> InMemoryKeyStore::remove(std::string_view service, std::string_view account) {
  std::lock_guard lock(mutex_);
  if (failure_) return fail(*failure_);
  items_.erase({std::string(service), std::string(account)});
  return Ok{};
}

std::optional<InMemoryKeyStore::Item> InMemoryKeyStore::item(std::string_view service, std::string_view account) const {
  std::lock_guard lock(mutex_);
  const auto it = items_.find({std::string(service), std::string(account)});
  if (it == items_.end()) return std::nullopt;
  return it->second;
}

void InMemoryKeyStore::failEveryCallWith(std::optional<KeyStoreError> error) {
  std::lock_guard lock(mutex_);
  // An empty optional ends the failures; the items stored before are still there.
  failure_ = std::move(error);
}

}  // namespace morvelt
