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

}  // namespace

RandomSourceFailure::RandomSourceFailure()
    : description_(l10n::localized(textDomain, "the system's secure random source failed; nothing was made from it")) {}

namespace DatabaseKey {

Failure::Failure(Kind kind) : kind_(kind) { description_ = describe(); }

std::string Failure::describe() const {
  return l10n::localized(textDomain,
                         "what is under our keyring entry is not a key — overwriting it would lose the database");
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

std::string loadOrCreate(KeychainStore& store, std::string_view service, const std::filesystem::path& lockFile) {
  auto validated = [](const Bytes& data) {
    // A key is ASCII: bytes that are not fail the check as they stand.
    std::string text(data.begin(), data.end());
    if (!isValid(text)) throw Failure::storedKeyIsMalformed();
    return text;
  };
  // The common case, a key that exists, needs no lock.
  if (auto existing = store.read(service, account)) return validated(*existing);

  CreationLock lock(lockFile);
  if (auto existing = store.read(service, account)) return validated(*existing);
  std::string key = generate();
  store.add(crypto::bytesOf(key), service, account);
  crypto::secureZero(key);
  // Whatever the keychain holds now is the key, whoever wrote it.
  auto stored = store.read(service, account);
  if (!stored) throw KeychainFailure::cannotWrite(keystatus::itemNotFound);
  return validated(*stored);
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

StorageCredentials fetchStorageCredentials(KeychainStore& store, std::string_view service) {
  StorageCredentials credentials;
  credentials.hexKey = DatabaseKey::loadOrCreate(store, service);
  credentials.deviceID = DeviceIdentity::current(store, service);
  return credentials;
}

}  // namespace morvelt::clip
