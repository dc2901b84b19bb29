#pragma once
// The key store of a Linux desktop: the Secret Service over libsecret.

#include <chrono>

#include "Platform/Secrets/KeyStore.h"

namespace morvelt::linux_secrets {

// The Secret Service through libsecret. Items use the schema "com.morvelt.GenericPassword" with
// the attributes "service" and "account", in the default collection. Every call runs the
// asynchronous API on a private main context and is cancelled after `timeout`, so a locked
// keyring whose unlock prompt nobody answers cannot hang the caller.
class LinuxKeyStore final : public KeyStore {
 public:
  explicit LinuxKeyStore(std::chrono::milliseconds timeout = std::chrono::seconds(30)) : timeout_(timeout) {}

  Result<std::optional<std::vector<std::uint8_t>>, KeyStoreError> read(std::string_view service,
                                                                       std::string_view account) override;
  Result<Ok, KeyStoreError> write(std::string_view service, std::string_view account,
                                  std::span<const std::uint8_t> secret, std::string_view label) override;
  Result<Ok, KeyStoreError> remove(std::string_view service, std::string_view account) override;

 private:
  std::chrono::milliseconds timeout_;
};

}  // namespace morvelt::linux_secrets
