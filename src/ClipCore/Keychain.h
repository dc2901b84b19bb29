#pragma once
// The keychain as the storage layer sees it: generic-password items found by a service and an
// account. `SystemKeychain` keeps them in the user's keyring (the Secret Service, through the
// platform key store); `InMemoryKeychain` keeps them in memory for tests and console modes.
//
// Failures are thrown as `KeychainFailure`.

#include <cstdint>
#include <condition_variable>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ClipCore/SQLValue.h"
#include "Platform/Base/Registration.h"

namespace morvelt {
class KeyStore;
}

namespace morvelt::clip {

class KeychainFailure : public std::exception {
 public:
  enum class Kind : std::uint8_t { denied, cannotWrite };

  static KeychainFailure denied(std::int32_t status, std::string detail = {});
  static KeychainFailure cannotWrite(std::int32_t status, std::string detail = {});

  // The keyring's message for a status ("?" when it has none), a blank, and the status in
  // decimal in parentheses.
  static std::string explain(std::int32_t status);

  [[nodiscard]] Kind kind() const noexcept { return kind_; }
  [[nodiscard]] std::int32_t status() const noexcept { return status_; }
  // The keyring's own words, for diagnostics; not part of the description or of equality.
  [[nodiscard]] const std::string& detail() const noexcept { return detail_; }
  [[nodiscard]] std::string describe() const;
  [[nodiscard]] const char* what() const noexcept override { return description_.c_str(); }

  friend bool operator==(const KeychainFailure& a, const KeychainFailure& b) noexcept {
    return a.kind_ == b.kind_ && a.status_ == b.status_;
  }

 private:
  KeychainFailure(Kind kind, std::int32_t status, std::string detail);
  Kind kind_;
  std::int32_t status_;
  std::string detail_;
  std::string description_;
};

class KeychainStore {
 public:
  virtual ~KeychainStore() = default;
  // The item's data, or nothing when there is no such item. Throws `denied`.
  virtual std::optional<Bytes> read(std::string_view service, std::string_view account) = 0;
  // Stores the data, creating the item or replacing it. Throws `cannotWrite`.
  virtual void write(std::span<const std::uint8_t> data, std::string_view service, std::string_view account) = 0;
  // Removes the item; a missing item is not a failure. Throws `cannotWrite`.
  virtual void remove(std::string_view service, std::string_view account) = 0;
  // Creates the item only when none exists: true when it was created, false when an item was
  // there already (which stays as it was). Callers that must not race hold the key-creation
  // lock around it (see DatabaseKey).
  virtual bool add(std::span<const std::uint8_t> data, std::string_view service, std::string_view account);
  // The user asked again for what waits on a locked keyring: its unlock prompt may show again
  // after a dismissal (see KeyStore::promptAgain). Nothing for a store without prompts.
  virtual void promptAgain() {}
  // Calls `onUnlock`, on a thread of the store's, whenever the keyring is unlocked, whoever
  // unlocked it, until the handle is dropped (see KeyStore::observeUnlocks). Nothing for a
  // store without a lock.
  virtual Registration observeUnlocks(std::function<void()> onUnlock) {
    (void)onUnlock;
    return {};
  }
};

// The user's keyring. Every call uses the service passed to it; the value's own `service` only
// records what it was made for. `dataProtection` has no meaning on this platform and is kept
// for the shape of the value (the system always passes false).
class SystemKeychain final : public KeychainStore {
 public:
  // The service name of every item of the system.
  static constexpr std::string_view service = "com.morvelt.app";

  // `store` defaults to the desktop's Secret Service (shared by every SystemKeychain).
  explicit SystemKeychain(std::string madeFor = std::string(service), bool dataProtection = false,
                          std::shared_ptr<KeyStore> store = nullptr);
  // The user's keyring as a program without a window of its own reads it (the console modes):
  // a locked keyring is said at once, never unlocked through its graphical prompt.
  [[nodiscard]] static SystemKeychain withoutPrompts();

  [[nodiscard]] const std::string& madeForService() const noexcept { return madeFor_; }
  [[nodiscard]] bool dataProtection() const noexcept { return dataProtection_; }
  // Whether a read behind the keyring's lock shows its unlock prompt.
  [[nodiscard]] bool promptsToUnlock() const noexcept { return promptsToUnlock_; }

  std::optional<Bytes> read(std::string_view itemService, std::string_view account) override;
  void write(std::span<const std::uint8_t> data, std::string_view itemService, std::string_view account) override;
  void remove(std::string_view itemService, std::string_view account) override;
  void promptAgain() override;
  Registration observeUnlocks(std::function<void()> onUnlock) override;

  // The label of an account's item (localised when written).
  static std::string label(std::string_view account);
  // Sets only the label of an existing item; true when that succeeded. Never throws.
  bool relabel(std::string_view itemService, std::string_view account) noexcept;

 private:
  std::string madeFor_;
  bool dataProtection_;
  std::shared_ptr<KeyStore> store_;
  bool promptsToUnlock_ = true;
};

// Items in a map keyed by "service/account", under a lock; counts writes and requests to prompt
// again, fails every read with `denied` and a chosen status when one is set, holds every read
// while a test says so (a keyring that does not answer), and tells its observers of an unlock
// when a test says so (`announceUnlock`), also right after a refusal (`afterRefusal`).
class InMemoryKeychain final : public KeychainStore {
 public:
  std::optional<Bytes> read(std::string_view service, std::string_view account) override;
  void write(std::span<const std::uint8_t> data, std::string_view service, std::string_view account) override;
  void remove(std::string_view service, std::string_view account) override;
  bool add(std::span<const std::uint8_t> data, std::string_view service, std::string_view account) override;

  void promptAgain() override;
  Registration observeUnlocks(std::function<void()> onUnlock) override;

  // Calls every observer of unlocks, on the caller's thread.
  void announceUnlock();
  [[nodiscard]] std::size_t unlockObservers() const;

  void failReads(std::optional<std::int32_t> status);
  // Runs `then` once, on the reading thread, after the next read refused and before the refusal
  // reaches its reader (a keyring unlocked the moment it said no).
  void afterRefusal(std::function<void()> then);
  // While held, a read waits (any thread) until it is let go.
  void holdReads(bool hold);
  void failWrites(std::optional<std::int32_t> status);
  [[nodiscard]] int writeCount() const;
  // How often the user asked for a locked keyring again.
  [[nodiscard]] int promptRequests() const;
  // The stored data, bypassing the read failure (for tests).
  [[nodiscard]] std::optional<Bytes> peek(std::string_view service, std::string_view account) const;

 private:
  static std::string keyOf(std::string_view service, std::string_view account);
  mutable std::mutex mutex_;
  std::condition_variable released_;
  bool readsHeld_ = false;
  std::map<std::string, Bytes> items_;
  int writes_ = 0;
  int promptRequests_ = 0;
  std::optional<std::int32_t> readFailure_;
  std::function<void()> afterRefusal_;
  std::optional<std::int32_t> writeFailure_;
  std::map<std::uint64_t, std::function<void()>> unlockObservers_;
  std::uint64_t nextObserver_ = 0;
};

}  // namespace morvelt::clip
