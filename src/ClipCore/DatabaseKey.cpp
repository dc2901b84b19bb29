#include "ClipCore/DatabaseKey.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "ClipCore/TextDomain.h"
#include "Platform/Base/Crypto.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Paths.h"
#include "Platform/Base/Uuid.h"
#include "Platform/Secrets/KeyStore.h"

namespace morvelt::clip {
namespace {

// Serialises the making of keychain items between the threads of this process (the mutex) and
// between processes of this user (an advisory lock on a file). When the file cannot be made the
// in-process lock still holds; opening the database then reports the real problem.
class CreationLock {
 public:
  explicit CreationLock(const std::filesystem::path& file) : guard_(mutex()) {
    if (file.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (!ec) std::filesystem::permissions(file.parent_path(), std::filesystem::perms::owner_all, ec);
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0) {
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~CreationLock() {
    if (fd_ >= 0) {
      ::flock(fd_, LOCK_UN);
      ::close(fd_);
    }
  }
  CreationLock(const CreationLock&) = delete;
  CreationLock& operator=(const CreationLock&) = delete;

 private:
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  std::lock_guard<std::mutex> guard_;
  int fd_ = -1;
};

// The device identifier an item holds, when it holds one: a text that parses as a UUID.
std::optional<std::string> storedIdentifier(const std::optional<Bytes>& data) {
  if (!data) return std::nullopt;
  std::string text(data->begin(), data->end());
  if (!Uuid::parse(text)) return std::nullopt;
  return text;
}

// The key item's data, or nothing; a read the keyring refused because it stayed locked is
// `keyringIsLocked`.
std::optional<Bytes> readKey(KeychainStore& store, std::string_view service) {
  try {
    return store.read(service, DatabaseKey::account);
  } catch (const KeychainFailure& failure) {
    if (keystatus::keyringOf(failure.status()) == keystatus::Keyring::locked) {
      throw DatabaseKey::Failure::keyringIsLocked();
    }
    throw;
  }
}

// The text of a key item; an item that is not a key is refused as it stands.
std::string validated(const Bytes& data) {
  // A key is ASCII: bytes that are not fail the check as they stand.
  std::string text(data.begin(), data.end());
  if (!DatabaseKey::isValid(text)) throw DatabaseKey::Failure::storedKeyIsMalformed();
  return text;
}

// Makes a key and stores it unless an item appeared meanwhile; what the keychain then holds,
// whoever wrote it. The caller holds the creation lock.
std::string made(KeychainStore& store, std::string_view service) {
  std::string key = DatabaseKey::generate();
  store.add(crypto::bytesOf(key), service, DatabaseKey::account);
  crypto::secureZero(key);
  auto stored = readKey(store, service);
  if (!stored) throw KeychainFailure::cannotWrite(keystatus::itemNotFound);
  return validated(*stored);
}

}  // namespace

RandomSourceFailure::RandomSourceFailure()
    : description_(l10n::localized(textDomain, "the system's secure random source failed; nothing was made from it")) {}

namespace DatabaseKey {

Failure::Failure(Kind kind) : kind_(kind) { description_ = describe(); }

std::string Failure::describe() const {
  switch (kind_) {
    case Kind::storedKeyIsMalformed:
      return l10n::localized(textDomain,
                             "what is under our keyring entry is not a key — overwriting it would lose the database");
    case Kind::keyIsMissing:
      return l10n::localized(textDomain, "the key of the clipboard history is not in the keyring");
    case Kind::keyringIsLocked:
      return l10n::localized(textDomain,
                             "the keyring is locked — it asks to be unlocked again when you open the menu or the "
                             "history");
  }
  return {};
}

bool isValid(std::string_view text) noexcept {
  if (text.size() != byteCount * 2) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string hex(std::span<const std::uint8_t> bytes) { return crypto::hex(bytes); }

std::string generate() {
  std::array<std::uint8_t, byteCount> bytes{};
  if (!crypto::randomBytes(bytes)) throw RandomSourceFailure();
  std::string key = hex(bytes);
  crypto::secureZero(bytes.data(), bytes.size());
  return key;
}

std::filesystem::path defaultLockFile() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && *runtime == '/') {
    std::error_code ec;
    if (std::filesystem::is_directory(runtime, ec)) return std::filesystem::path(runtime) / "morvelt" / "keychain.lock";
  }
  return paths::applicationSupport() / "keychain.lock";
}

std::string loadOrCreate(KeychainStore& store, std::string_view service, const KeyedFiles& files,
                         const std::filesystem::path& lockFile) {
  // The common case, a key that exists, needs no lock.
  if (auto existing = readKey(store, service)) return validated(*existing);

  CreationLock lock(lockFile);
  if (auto existing = readKey(store, service)) return validated(*existing);
  // A new key would open none of the files there are, and a history that does not open at
  // every start is worse than one that says its key is gone.
  if (files.holdData()) throw Failure::keyIsMissing();
  return made(store, service);
}

NewHistory startAnew(KeychainStore& store, std::string_view service, const KeyedFiles& files, std::int64_t nowMS,
                     const std::filesystem::path& lockFile) {
  CreationLock lock(lockFile);
  NewHistory history;
  if (auto existing = readKey(store, service)) {
    validated(*existing);
    history.keyWasThere = true;
    return history;
  }
  auto moved = files.setAside(nowMS);
  if (!moved) {
    throw std::filesystem::filesystem_error("the old history could not be set aside", files.folder(), moved.error());
  }
  history.setAside = moved.value();
  // Set aside whole, or still there: a key is made only over nothing.
  if (files.holdData()) throw Failure::keyIsMissing();
  std::string key = made(store, service);
  crypto::secureZero(key);
  return history;
}

}  // namespace DatabaseKey

namespace DeviceIdentity {

std::string current(KeychainStore& store, std::string_view service, const std::filesystem::path& lockFile) {
  if (auto id = storedIdentifier(store.read(service, account))) return *id;

  CreationLock lock(lockFile);
  if (auto id = storedIdentifier(store.read(service, account))) return *id;
  Uuid fresh;
  if (!crypto::randomBytes(fresh.bytes)) throw RandomSourceFailure();
  fresh.bytes[6] = static_cast<std::uint8_t>((fresh.bytes[6] & 0x0F) | 0x40);  // version 4
  fresh.bytes[8] = static_cast<std::uint8_t>((fresh.bytes[8] & 0x3F) | 0x80);  // RFC 9562 variant
  store.write(crypto::bytesOf(fresh.lowercased()), service, account);
  if (auto id = storedIdentifier(store.read(service, account))) return *id;
  throw KeychainFailure::cannotWrite(keystatus::itemNotFound);
}

}  // namespace DeviceIdentity

StorageCredentials fetchStorageCredentials(KeychainStore& store, const KeyedFiles& files, std::string_view service) {
  StorageCredentials credentials;
  credentials.hexKey = DatabaseKey::loadOrCreate(store, service, files);
  credentials.deviceID = DeviceIdentity::current(store, service);
  return credentials;
}

}  // namespace morvelt::clip
