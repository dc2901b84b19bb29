#pragma once
// Encrypted, content-addressed files for the large representations of clipboard items.
//
// A file is named by the SHA-256 of its plain content (lower-case hexadecimal) and lives at
// <root>/<hex 1-2>/<hex 3-4>/<64 hex>. It holds the AES-256-GCM ciphertext followed by the
// 16-byte tag; the key comes from the master key by HKDF-SHA256 (empty salt, info
// "morvelt.blob.v1"), the nonce is the first 12 bytes of the name.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "ClipCore/ClipItem.h"
#include "Platform/Base/Crypto.h"
#include "Platform/Base/Result.h"

namespace morvelt::clip {

// The blob store's own failures.
struct BlobStoreFailure {
  enum class Case : std::uint8_t { cannotCreateRoot, notFound, cannotAuthenticate, shortHash };
  Case kind = Case::notFound;
  std::string text;         // the system's description, or the 64-character name
  std::int64_t length = 0;  // shortHash: the hash's length

  static BlobStoreFailure cannotCreateRoot(std::string description) {
    return {Case::cannotCreateRoot, std::move(description), 0};
  }
  static BlobStoreFailure notFound(std::string name) { return {Case::notFound, std::move(name), 0}; }
  static BlobStoreFailure cannotAuthenticate(std::string name) {
    return {Case::cannotAuthenticate, std::move(name), 0};
  }
  static BlobStoreFailure shortHash(std::int64_t length) { return {Case::shortHash, {}, length}; }

  [[nodiscard]] std::string describe() const;
  friend bool operator==(const BlobStoreFailure&, const BlobStoreFailure&) = default;
};

// A file-system error, passed on as the system reported it.
struct FileSystemFailure {
  std::error_code code;
  std::string path;
  [[nodiscard]] std::string describe() const;
  friend bool operator==(const FileSystemFailure&, const FileSystemFailure&) = default;
};

// What a blob operation fails with: the store's own failure, a file-system error or a
// failure of the cipher, each as it came.
using BlobError = std::variant<BlobStoreFailure, FileSystemFailure, crypto::CryptoFailure>;
std::string describe(const BlobError& error);

// The blob files as the clip store and the retention sweeper hold them.
class BlobStoring {
 public:
  virtual ~BlobStoring() = default;
  // Stores the bytes; the result is their 32-byte SHA-256, the blob's name.
  virtual Result<Bytes, BlobError> put(std::span<const std::uint8_t> data, std::string_view uti) = 0;
  // The plain bytes of a blob.
  virtual Result<Bytes, BlobError> get(std::span<const std::uint8_t> hash) = 0;
  // Removes the files of these names (a missing file is no failure).
  virtual Result<Ok, BlobError> unlink(const std::vector<Bytes>& hashes) = 0;
  // The names whose files are present.
  virtual Result<std::set<Bytes>, BlobError> storedHashes() = 0;
  // Removes what an interrupted write left behind; called only while no put can run.
  virtual void removeStaleTemporaries() {}
};

class BlobStore final : public BlobStoring {
 public:
  static constexpr std::string_view keyInfo = "morvelt.blob.v1";
  static constexpr std::size_t tagBytes = 16;

  // Derives the blob key and creates the root folder (0700, with missing parents).
  static Result<std::shared_ptr<BlobStore>, BlobError> open(std::filesystem::path root,
                                                            const crypto::SymmetricKey& masterKey);

  [[nodiscard]] const std::filesystem::path& root() const noexcept { return root_; }
  // Where the blob of a hash lives (any number of bytes; touches no file).
  [[nodiscard]] std::filesystem::path url(std::span<const std::uint8_t> hash) const;

  // A file already present under the name is kept only when it authenticates; one of
  // another size, or one that fails authentication, is replaced atomically.
  Result<Bytes, BlobError> put(std::span<const std::uint8_t> data, std::string_view uti) override;
  Result<Bytes, BlobError> get(std::span<const std::uint8_t> hash) override;
  // Removes each file and the level folders that become empty; never fails.
  Result<Ok, BlobError> unlink(const std::vector<Bytes>& hashes) override;
  // Every entry under the root named by exactly 64 hexadecimal characters; never fails.
  Result<std::set<Bytes>, BlobError> storedHashes() override;
  // The total size of the entries under the root (folders and unreadable sizes count 0).
  std::int64_t byteSize();
  // Removes temporary files that an interrupted write left behind; call it only while no
  // put can be running.
  void removeStaleTemporaries() override;

  // HKDF-SHA256 of the master key with the blob label.
  static Result<crypto::SymmetricKey, BlobError> derive(const crypto::SymmetricKey& masterKey);

 private:
  BlobStore(std::filesystem::path root, crypto::SymmetricKey key) : root_(std::move(root)), key_(std::move(key)) {}
  Result<Bytes, BlobError> authenticatedRead(const std::filesystem::path& file, std::span<const std::uint8_t> hash,
                                             const std::string& name);

  std::mutex mutex_;  // one call at a time
  std::filesystem::path root_;
  crypto::SymmetricKey key_;
};

// Sums the sizes of every entry below a folder (folders and unreadable entries count 0).
std::int64_t folderByteSize(const std::filesystem::path& folder);

// Creates a folder and its missing parents, each new one with mode 0700.
std::error_code makePrivateDirectories(const std::filesystem::path& folder);

}  // namespace morvelt::clip
