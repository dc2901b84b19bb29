#pragma once
// The database key and the device identifier, each made once and kept in the keychain.
//
// The key (64 lower-case hexadecimal characters, 32 random bytes) opens both databases and the
// blob files; losing its item loses them, so an item that does not hold a key is refused and
// never overwritten, and a key is made only while none of the files it opens holds data: a
// missing key over an existing history is a failure of its own, never a reason for a new key.
// A keyring that stays locked (the user dismissed its unlock prompt) is "locked", never "no
// key". The device identifier (a UUID text) marks every row this device writes; an unreadable
// one is quietly replaced.
//
// Making either at first launch is race-free across threads and processes: the caller takes the
// key-creation lock (an in-process mutex and an advisory lock on a file), creates the item only
// if there is none, and returns what the keychain then holds, so every caller gets the one
// value that won.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ClipCore/Keychain.h"
#include "ClipCore/KeyedFiles.h"

namespace morvelt::clip {

// The system's secure random source did not deliver: nothing is made from zeros.
class RandomSourceFailure : public std::exception {
 public:
  RandomSourceFailure();
  [[nodiscard]] std::string describe() const { return description_; }
  [[nodiscard]] const char* what() const noexcept override { return description_.c_str(); }

 private:
  std::string description_;
};

namespace DatabaseKey {

inline constexpr std::string_view account = "db-key";
inline constexpr std::size_t byteCount = 32;

// "$XDG_RUNTIME_DIR/morvelt/keychain.lock", or "keychain.lock" in the application's data folder
// when there is no runtime folder.
std::filesystem::path defaultLockFile();

class Failure : public std::exception {
 public:
  enum class Kind : std::uint8_t {
    storedKeyIsMalformed,  // the item holds something that is not a key (left untouched)
    keyIsMissing,          // no key in the keyring, but files it opened exist (none is made)
    keyringIsLocked,       // the keyring stayed locked: the unlock was dismissed or failed
  };
  static Failure storedKeyIsMalformed() { return Failure(Kind::storedKeyIsMalformed); }
  static Failure keyIsMissing() { return Failure(Kind::keyIsMissing); }
  static Failure keyringIsLocked() { return Failure(Kind::keyringIsLocked); }
  [[nodiscard]] Kind kind() const noexcept { return kind_; }
  [[nodiscard]] std::string describe() const;
  [[nodiscard]] const char* what() const noexcept override { return description_.c_str(); }
  friend bool operator==(const Failure& a, const Failure& b) noexcept { return a.kind_ == b.kind_; }

 private:
  explicit Failure(Kind kind);
  Kind kind_;
  std::string description_;
};

// The key of the service's "db-key" item; when there is none, made, stored and returned only
// while `files` hold no data. Throws Failure (`storedKeyIsMalformed`: an item that is not a
// key, left untouched; `keyIsMissing`: no item, but the files hold data, and nothing is
// written; `keyringIsLocked`: the keyring refused the read because it stayed locked),
// KeychainFailure (any other refusal) or RandomSourceFailure. `lockFile` is the file of the
// cross-process creation lock.
std::string loadOrCreate(KeychainStore& store, std::string_view service, const KeyedFiles& files,
                         const std::filesystem::path& lockFile = defaultLockFile());

// What starting a new history did.
struct NewHistory {
  // The keyring holds a key again: nothing was moved and no key was made.
  bool keyWasThere = false;
  // The folder the old files went to; nothing when there were none.
  std::optional<std::filesystem::path> setAside;
};
// A new history for a keyring that lost the key: under the creation lock, when the keyring
// still holds no key, sets every file of `files` aside (KeyedFiles::setAside, nothing deleted)
// and makes and stores a new key. Throws as loadOrCreate does, or std::filesystem's
// filesystem_error when the files could not be set aside (then no key is made).
NewHistory startAnew(KeychainStore& store, std::string_view service, const KeyedFiles& files, std::int64_t nowMS,
                     const std::filesystem::path& lockFile = defaultLockFile());
// Exactly 64 characters, each 0-9 or a-f.
bool isValid(std::string_view text) noexcept;
// A new key from 32 secure random bytes. Throws RandomSourceFailure.
std::string generate();
// Lower-case hexadecimal, two digits per byte, no separator.
std::string hex(std::span<const std::uint8_t> bytes);

}  // namespace DatabaseKey

namespace DeviceIdentity {

inline constexpr std::string_view account = "device-id";

// The service's device identifier: returned exactly as stored when it is a UUID text (either
// case); otherwise a new lower-case random UUID is stored and returned. Throws KeychainFailure
// or RandomSourceFailure.
std::string current(KeychainStore& store, std::string_view service,
                    const std::filesystem::path& lockFile = DatabaseKey::defaultLockFile());

}  // namespace DeviceIdentity

// What opening a database needs from the keychain: the key first, then the device identifier;
// a failure of the key stops before the identifier is read.
struct StorageCredentials {
  std::string hexKey;
  std::string deviceID;
};
StorageCredentials fetchStorageCredentials(KeychainStore& store, const KeyedFiles& files,
                                           std::string_view service = SystemKeychain::service);

}  // namespace morvelt::clip
