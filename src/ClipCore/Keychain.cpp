#include "ClipCore/Keychain.h"

#include <chrono>
#include <utility>
#include <vector>

#include "ClipCore/TextDomain.h"
#include "Platform/Base/Localization.h"
#include "Platform/Linux/Secrets/LinuxKeyStore.h"
#include "Platform/Secrets/KeyStore.h"

namespace morvelt::clip {
namespace {

// Built on the first call and then shared; the language makes the initialisation of a local static
// safe when several threads arrive at once.
std::shared_ptr<KeyStore> secretService() {
  static const std::shared_ptr<KeyStore> shared = std::make_shared<linux_secrets::LinuxKeyStore>();
  return shared;
}

// A separate instance from the prompting one, because the unlocking mode is fixed when the store
// is constructed.
std::shared_ptr<KeyStore> secretServiceWithoutPrompts() {
  static const std::shared_ptr<KeyStore> shared = std::make_shared<linux_secrets::LinuxKeyStore>(
      std::chrono::seconds(30), std::chrono::minutes(2), linux_secrets::LinuxKeyStore::Unlocking::never);
  return shared;
}

}  // namespace

// MARK: KeychainFailure

KeychainFailure::KeychainFailure(Kind kind, std::int32_t status, std::string detail)
    : kind_(kind), status_(status), detail_(std::move(detail)) {
  // The text is stored in the object because `what()` returns a pointer into it. `describe()`
  // reads `kind_` and `status_`, which are already initialised here.
  description_ = describe();
}

KeychainFailure KeychainFailure::denied(std::int32_t status, std::string detail) {
  return {Kind::denied, status, std::move(detail)};
}

KeychainFailure KeychainFailure::cannotWrite(std::int32_t status, std::string detail) {
  return {Kind::cannotWrite, status, std::move(detail)};
}

std::string KeychainFailure::explain(std::int32_t status) {
  return keystatus::message(status).value_or("?") + " (" + std::to_string(status) + ")";
}

std::string KeychainFailure::describe() const {
  switch (kind_) {
    case Kind::denied:
      return l10n::localizedFormat(textDomain, "could not read from the keyring: %@", {explain(status_)});
    case Kind::cannotWrite:
      return l10n::localizedFormat(textDomain, "could not write to the keyring: %@", {explain(status_)});
  }
  return {};
}

// MARK: KeychainStore

bool KeychainStore::add(std::span<const std::uint8_t> data, std::string_view service, std::string_view account) {
  // A refused read throws out of here before the write, so an item that could not be read is not
  // taken for a missing one and replaced.
  if (read(service, account)) return false;
  write(data, service, account);
  return true;
}

// MARK: SystemKeychain

SystemKeychain::SystemKeychain(std::string madeFor, bool dataProtection, std::shared_ptr<KeyStore> store)
    : madeFor_(std::move(madeFor)),
      dataProtection_(dataProtection),
      store_(store ? std::move(store) : secretService()) {}

std::optional<Bytes> SystemKeychain::read(std::string_view itemService, std::string_view account) {
  auto result = store_->read(itemService, account);
  if (!result) {
    // Only this status means absence. Any other error must throw, or a caller could take a locked
    // keyring for an empty one.
    if (result.error().status == keystatus::itemNotFound) return std::nullopt;
    throw KeychainFailure::denied(result.error().status, result.error().detail);
  }
  // A successful result may itself hold no value, which also tells the caller that there is no
  // such item.
  return std::move(result).value();
}

void SystemKeychain::write(std::span<const std::uint8_t> data, std::string_view itemService, std::string_view account) {
  auto result = store_->write(itemService, account, data, label(account));
  if (!result) throw KeychainFailure::cannotWrite(result.error().status, result.error().detail);
}

void SystemKeychain::remove(std::string_view itemService, std::string_view account) {
  auto result = store_->remove(itemService, account);
  if (!result && result.error().status != keystatus::itemNotFound) {
    throw KeychainFailure::cannotWrite(result.error().status, result.error().detail);
  }
}

SystemKeychain SystemKeychain::withoutPrompts() {
  SystemKeychain keychain(std::string(service), false, secretServiceWithoutPrompts());
  // This only sets what `promptsToUnlock()` reports; the behaviour comes from the store passed in
  // above.
  keychain.promptsToUnlock_ = false;
  return keychain;
}

void SystemKeychain::promptAgain() { store_->promptAgain(); }

Registration SystemKeychain::observeUnlocks(std::function<void()> onUnlock) {
  return store_->observeUnlocks(std::move(onUnlock));
}

std::string SystemKeychain::label(std::string_view account) {
  if (account == "db-key") return l10n::localized(textDomain, "Morvelt — clipboard history key");
  if (account == "device-id") return l10n::localized(textDomain, "Morvelt — device identifier");
  return l10n::localizedFormat(textDomain, "Morvelt — %@", {std::string(account)});
}

bool SystemKeychain::relabel(std::string_view itemService, std::string_view account) noexcept {
  try {
    auto current = store_->read(itemService, account);
    if (!current || !current.value()) return false;
    // The label is changed by writing the same data again under a newly localised label.
    return store_->write(itemService, account, *current.value(), label(account)).ok();
  } catch (...) {
    // The method is `noexcept`, so an exception leaving it would end the program.
    return false;
  }
}

// MARK: InMemoryKeychain

std::string InMemoryKeychain::keyOf(std::string_view service, std::string_view account) {
  std::string key(service);
  key += '/';
  key += account;
  return key;
}

std::optional<Bytes> InMemoryKeychain::read(std::string_view service, std::string_view account) {
  std::int32_t refusal = 0;
  std::function<void()> then;
  {
    std::unique_lock lock(mutex_);
    // Waiting releases the mutex, so writes and `holdReads` can proceed meanwhile. The failure
    // switch is looked at only afterwards, so a status set during the hold decides the outcome.
    released_.wait(lock, [this] { return !readsHeld_; });
    if (!readFailure_) {
      const auto it = items_.find(keyOf(service, account));
      if (it == items_.end()) return std::nullopt;
      return it->second;
    }
    refusal = *readFailure_;
    // Taking the callback out under the lock makes it run once: after `failReads(5)`, the first
    // read runs it and throws status 5, the second just throws status 5. The status was copied
    // too, so a callback that clears the failure does not change this refusal.
    then = std::exchange(afterRefusal_, nullptr);
  }
  // Outside the lock: `then` may unlock the keyring and tell its observers.
  if (then) then();
  throw KeychainFailure::denied(refusal);
}

void InMemoryKeychain::write(std::span<const std::uint8_t> data, std::string_view service, std::string_view account) {
  std::lock_guard lock(mutex_);
  // Checked before anything changes, so a refused write leaves both the items and the count as
  // they were.
  if (writeFailure_) throw KeychainFailure::cannotWrite(*writeFailure_);
  items_[keyOf(service, account)] = Bytes(data.begin(), data.end());
  ++writes_;
}

void InMemoryKeychain::remove(std::string_view service, std::string_view account) {
  std::lock_guard lock(mutex_);
  if (writeFailure_) throw KeychainFailure::cannotWrite(*writeFailure_);
  items_.erase(keyOf(service, account));
}

bool InMemoryKeychain::add(std::span<const std::uint8_t> data, std::string_view service, std::string_view account) {
  std::lock_guard lock(mutex_);
  if (writeFailure_) throw KeychainFailure::cannotWrite(*writeFailure_);
  // Lookup and insertion share one lock, so of two threads adding the same key exactly one gets
  // true. Unlike the inherited version, this does not go through `read`, so held or failing reads
  // do not affect it.
  const auto [it, inserted] = items_.try_emplace(keyOf(service, account), data.begin(), data.end());
  if (inserted) ++writes_;
  return inserted;
}

void InMemoryKeychain::failReads(std::optional<std::int32_t> status) {
  std::lock_guard lock(mutex_);
  readFailure_ = status;
}

void InMemoryKeychain::afterRefusal(std::function<void()> then) {
  std::lock_guard lock(mutex_);
  afterRefusal_ = std::move(then);
}

void InMemoryKeychain::holdReads(bool hold) {
  {
    std::lock_guard lock(mutex_);
    readsHeld_ = hold;
  }
  // Several reads may be waiting, so all are woken; each checks the flag again.
  released_.notify_all();
}

void InMemoryKeychain::failWrites(std::optional<std::int32_t> status) {
  std::lock_guard lock(mutex_);
  writeFailure_ = status;
}

int InMemoryKeychain::writeCount() const {
  std::lock_guard lock(mutex_);
  return writes_;
}

void InMemoryKeychain::promptAgain() {
  std::lock_guard lock(mutex_);
  ++promptRequests_;
}

Registration InMemoryKeychain::observeUnlocks(std::function<void()> onUnlock) {
  std::lock_guard lock(mutex_);
  // Ids are not reused, so dropping an old handle cannot remove a later observer.
  const std::uint64_t id = nextObserver_++;
  unlockObservers_[id] = std::move(onUnlock);
  // The handle refers to this object, which must still exist when the handle is dropped.
  return Registration([this, id] {
    std::lock_guard again(mutex_);
    unlockObservers_.erase(id);
  });
}

void InMemoryKeychain::announceUnlock() {
  std::vector<std::function<void()>> calls;
  {
    std::lock_guard lock(mutex_);
    // Copied so that observers can register or drop handles while being called; both take the
    // mutex. A handle dropped after this copy does not stop its call in the current round.
    for (const auto& [id, call] : unlockObservers_) calls.push_back(call);
  }
  for (const auto& call : calls) call();
}

std::size_t InMemoryKeychain::unlockObservers() const {
  std::lock_guard lock(mutex_);
  return unlockObservers_.size();
}

int InMemoryKeychain::promptRequests() const {
  std::lock_guard lock(mutex_);
  return promptRequests_;
}

std::optional<Bytes> InMemoryKeychain::peek(std::string_view service, std::string_view account) const {
  std::lock_guard lock(mutex_);
  const auto it = items_.find(keyOf(service, account));
  if (it == items_.end()) return std::nullopt;
  return it->second;
}

}  // namespace morvelt::clip
