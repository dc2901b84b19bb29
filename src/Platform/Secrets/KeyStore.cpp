#include "Platform/Secrets/KeyStore.h"

#include <algorithm>

namespace morvelt {

namespace keystatus {
std::optional<std::string> message(std::int32_t status) {
  switch (status) {
    case success: return "No error.";
    case itemNotFound: return "The specified item could not be found in the keyring.";
    case duplicateItem: return "The specified item already exists in the keyring.";
    case notAvailable: return "No keyring is available (no Secret Service answers on the session bus).";
    case interactionNotAllowed: return "The keyring is locked and could not be unlocked without the user.";
    case userCanceled: return "The user canceled the operation.";
    case timedOut: return "The keyring did not answer in time (an unlock prompt may be waiting).";
    case internalComponent: return "An internal component of the keyring failed.";
    case param: return "One or more parameters passed to the keyring were not valid.";
    default: return std::nullopt;
  }
}
}  // namespace keystatus

Result<std::optional<std::vector<std::uint8_t>>, KeyStoreError> InMemoryKeyStore::read(std::string_view service,
                                                                                      std::string_view account) {
  std::lock_guard lock(mutex_);
  if (failure_) return fail(*failure_);
  const auto it = items_.find({std::string(service), std::string(account)});
  if (it == items_.end()) return std::optional<std::vector<std::uint8_t>>{};
  return std::optional<std::vector<std::uint8_t>>{it->second.secret};
}

Result<Ok, KeyStoreError> InMemoryKeyStore::write(std::string_view service, std::string_view account,
                                                  std::span<const std::uint8_t> secret, std::string_view label) {
  std::lock_guard lock(mutex_);
  if (failure_) return fail(*failure_);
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
  failure_ = std::move(error);
}

}  // namespace morvelt
