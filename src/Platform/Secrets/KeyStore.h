#pragma once
// The user's key store: small secrets (generic passwords) kept by the desktop's keyring, found
// by a service name and an account name.
//
// `LinuxKeyStore` (Platform/Linux/Secrets) speaks to the Secret Service (gnome-keyring, KWallet,
// KeePassXC) through libsecret; `InMemoryKeyStore` keeps items in memory for tests and console
// modes. There is no fallback to a plain file: without a Secret Service every call fails.
//
// Failures carry a status in the Keychain's numbering where it has one (so messages and callers
// stay platform-neutral; `timedOut` is our own) and the keyring's own message.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Base/Registration.h"
#include "Platform/Base/Result.h"

namespace morvelt {

namespace keystatus {
inline constexpr std::int32_t success = 0;
inline constexpr std::int32_t itemNotFound = -25300;           // no such item
inline constexpr std::int32_t duplicateItem = -25299;          // the item exists already
inline constexpr std::int32_t notAvailable = -25291;           // no keyring service is reachable
inline constexpr std::int32_t interactionNotAllowed = -25308;  // locked, and unlocking needs the user
inline constexpr std::int32_t userCanceled = -128;             // the user dismissed the unlock prompt
inline constexpr std::int32_t timedOut = -1001;                // the keyring did not answer in time
inline constexpr std::int32_t internalComponent = -2070;       // the keyring failed in another way
inline constexpr std::int32_t param = -50;                     // a malformed request

// The message for a status, as the keyring would explain it; nothing for an unknown status.
std::optional<std::string> message(std::int32_t status);

// What a failure's status says of the keyring itself, so that a failure is said as it is.
enum class Keyring : std::uint8_t {
  answered,      // it answered and refused (the item, the request, a failure of its own)
  absent,        // no keyring runs: no Secret Service on the session bus, or no session bus
  notAnswering,  // one owns the name but did not answer in time
  locked,        // it is locked and stayed so (its unlock not allowed, dismissed or failed)
};
Keyring keyringOf(std::int32_t status) noexcept;
}  // namespace keystatus

struct KeyStoreError {
  std::int32_t status = keystatus::internalComponent;
  std::string detail;  // the keyring's own text; never holds a secret
  friend bool operator==(const KeyStoreError&, const KeyStoreError&) = default;
};

class KeyStore {
 public:
  virtual ~KeyStore() = default;
  // The secret of the item, or nothing when there is no such item.
  virtual Result<std::optional<std::vector<std::uint8_t>>, KeyStoreError> read(std::string_view service,
                                                                               std::string_view account) = 0;
  // Creates the item, or replaces the secret and the label of an existing one.
  virtual Result<Ok, KeyStoreError> write(std::string_view service, std::string_view account,
                                          std::span<const std::uint8_t> secret, std::string_view label) = 0;
  // Removes the item; a missing item is not a failure.
  virtual Result<Ok, KeyStoreError> remove(std::string_view service, std::string_view account) = 0;
  // The user asked again for what waits on the keyring: a read that finds it locked may show
  // the unlock prompt again, although the last one was dismissed. (Until then such reads answer
  // "locked" without asking, so one dismissal is not followed by a prompt for every reader.)
  virtual void promptAgain() {}
  // Calls `onUnlock`, on a thread of the store's, whenever the keyring is unlocked, whoever
  // unlocked it (its own prompt, another program), until the handle is dropped. Nothing for a
  // store without a lock.
  virtual Registration observeUnlocks(std::function<void()> onUnlock) {
    (void)onUnlock;
    return {};
  }
};

}  // namespace morvelt
