#pragma once
// Why the clipboard service could not do something with its store: the failure's case (for
// the log, which never holds a failure's message) and the user's sentence (for the status
// line).

#include <cstdint>
#include <exception>
#include <ostream>
#include <string>
#include <string_view>

#include "ClipCore/BlobStore.h"
#include "Platform/Base/StorageFault.h"
#include "Platform/Secrets/KeyStore.h"

namespace morvelt::app {

struct ClipboardFailure {
  enum class Case : std::uint8_t {
    keychainDenied,        // the keyring refused to read
    keychainCannotWrite,   // the keyring refused to store the new key
    keyringAbsent,         // no keyring runs (no Secret Service on the session bus)
    keyringNotAnswering,   // the keyring did not answer in time
    storedKeyIsMalformed,  // the keyring holds something that is not a key
    keyIsMissing,          // the keyring holds no key, but the history exists
    keyringLocked,         // the keyring stayed locked (its unlock dismissed or failed)
    randomSource,          // no secure random bytes for a new key
    cannotOpen,            // the database file did not open
    sql,                   // a statement failed
    schemaTooNew,          // the file comes from a newer program
    badKey,                // the key is not 64 hexadecimal characters
    notEncrypted,          // the file is plain SQLite
    closed,                // the database was closed meanwhile
    blobFolder,            // the folder of large items could not be made
    blob,                  // a large item's file could not be read or written
    fileSystem,            // a folder or file operation failed
    diskFull,              // a write found no room on the disk
    other,
  };

  Case kind = Case::other;
  std::string text;  // the user's sentence, localised: what went wrong and what to do
  // What kept the file or the keyring, and its code (the database's result code, the keyring's
  // status, an errno), for the log.
  StorageFault fault = StorageFault::unknown;
  int code = 0;

  // A caught failure of the keychain, the key, the database, the blob store or the file system.
  static ClipboardFailure of(const std::exception& failure);
  // The blob store's folder did not open.
  static ClipboardFailure blobFolder(const clip::BlobError& error);
  // "the disk is full", localised.
  static std::string diskFullSentence();

  [[nodiscard]] const std::string& describe() const noexcept { return text; }
  // What the failure says of the keyring itself (`answered` for every failure but its troubles).
  [[nodiscard]] keystatus::Keyring keyring() const noexcept;
  friend bool operator==(const ClipboardFailure&, const ClipboardFailure&) = default;
};

[[nodiscard]] std::string_view caseName(ClipboardFailure::Case kind) noexcept;
std::ostream& operator<<(std::ostream& os, const ClipboardFailure& failure);

}  // namespace morvelt::app
