#pragma once
// The key store of a Linux desktop: the Secret Service over libsecret.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

#include "Platform/Secrets/KeyStore.h"

namespace morvelt::linux_secrets {

// The Secret Service through libsecret. Items use the schema "com.morvelt.GenericPassword" with
// the attributes "service" and "account", and are written to the default collection. Every
// call runs the asynchronous API on a private main context, each step cancelled after its
// deadline, so a keyring that never answers cannot hang the caller.
//
// A read finds the item by its two attributes in every collection, locked ones included (a
// keyring loaded locked from disk keeps only hashed attributes, which a search by schema name
// does not match). An item in a locked collection, or no item while the default collection is
// locked, is unlocked first, with the keyring's own prompt; when the unlock is dismissed,
// fails or is not answered within `unlockTimeout`, the read fails with `interactionNotAllowed`:
// a locked keyring is never read as one without the item. Unlocks take turns: a read that finds
// another one's prompt on screen waits for it and shares its outcome instead of asking again;
// after a dismissal, reads answer "locked" without a prompt until `promptAgain`. A store made
// with `Unlocking::never` (a program without a window of its own, such as a console mode) never
// shows the prompt: a read behind the lock answers "locked" at once.
//
// Unlocks by anyone are heard through `observeUnlocks` (SecretServiceUnlocks).
class LinuxKeyStore final : public KeyStore {
 public:
  enum class Unlocking : std::uint8_t { withPrompt, never };

  explicit LinuxKeyStore(std::chrono::milliseconds timeout = std::chrono::seconds(30),
                         std::chrono::milliseconds unlockTimeout = std::chrono::minutes(2),
                         Unlocking unlocking = Unlocking::withPrompt)
      : timeout_(timeout), unlockTimeout_(unlockTimeout), unlocking_(unlocking) {}

  Result<std::optional<std::vector<std::uint8_t>>, KeyStoreError> read(std::string_view service,
                                                                       std::string_view account) override;
  Result<Ok, KeyStoreError> write(std::string_view service, std::string_view account,
                                  std::span<const std::uint8_t> secret, std::string_view label) override;
  Result<Ok, KeyStoreError> remove(std::string_view service, std::string_view account) override;
  void promptAgain() override;
  Registration observeUnlocks(std::function<void()> onUnlock) override;

  // The turns of unlocking (shared with the calls in flight): the unlock under way holds
  // `turn`; `finished` counts the unlocks that ended, `lastUnlocked` tells how the last one did,
  // `dismissed` that its prompt was dismissed and nobody asked again since.
  struct UnlockTurns {
    std::mutex turn;
    std::mutex state;  // guards the three below
    std::uint64_t finished = 0;
    bool lastUnlocked = false;
    bool dismissed = false;
  };

 private:
  std::chrono::milliseconds timeout_;
  std::chrono::milliseconds unlockTimeout_;
  Unlocking unlocking_;
  std::shared_ptr<UnlockTurns> turns_ = std::make_shared<UnlockTurns>();
};

}  // namespace morvelt::linux_secrets
