/*
 * Keeps each blob as one encrypted file whose path is computed from the SHA-256 of its plain
 * bytes, so equal content shares one file. put hashes the data, tries a file already present
 * through authenticatedRead, and otherwise seals the bytes and hands them to writeAtomically; get
 * takes the same route through url and authenticatedRead. A store comes from open, which prepares
 * the key and the root first. Operations on an open store that touch files hold one non-recursive
 * mutex, so the helpers they call must not lock it again.
 */
#include "ClipCore/BlobStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "ClipCore/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace fs = std::filesystem;

namespace morvelt::clip {
namespace {

// writeAtomically names its files with this prefix and removeStaleTemporaries finds them by it, so
// both must use the same one.
constexpr std::string_view kTemporaryPrefix = ".tmp-";

// 64 digits are the 32 bytes of a hash. The length alone rules out the two-character level folders
// and the temporary files.
bool isHexName(std::string_view name) {
  if (name.size() != 64) return false;
  for (char c : name) {
    const bool hexDigit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hexDigit) return false;
  }
  return true;
}

// Call it directly after the failed call, because a later close or unlink may overwrite errno.
std::error_code lastErrno() { return {errno, std::generic_category()}; }

// Reads a whole file; nothing when it cannot be opened or read.
std::optional<Bytes> readWhole(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  Bytes data;
  // The size is only a hint for the reservation; the loop below reads until the end of the file,
  // whatever fstat said.
  if (::fstat(fd, &info) == 0 && info.st_size > 0) data.reserve(static_cast<std::size_t>(info.st_size));
  std::uint8_t buffer[65536];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    data.insert(data.end(), buffer, buffer + n);
  }
  ::close(fd);
  return data;
}

// Writes the bytes to a temporary file beside `target` (mode 0600), flushes it and renames it
// over the name, so a reader never sees a partial file.
std::error_code writeAtomically(const fs::path& target, std::span<const std::uint8_t> data) {
  // The temporary file shares the target's folder because rename cannot move a file across file
  // systems. mkostemp replaces the six X characters in place, so pattern then holds the real name
  // for unlink and rename.
  std::string pattern = (target.parent_path() / (std::string(kTemporaryPrefix) + "XXXXXX")).string();
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return lastErrno();
  auto failWith = [&](std::error_code code) {
    ::close(fd);
    ::unlink(pattern.c_str());
    return code;
  };
  if (::fchmod(fd, 0600) != 0) return failWith(lastErrno());
  std::size_t written = 0;
  while (written < data.size()) {
    // write may accept fewer bytes than asked: if 100 of 300 are taken, the next round continues
    // at offset 100 with 200 left.
    const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failWith(lastErrno());
    }
    written += static_cast<std::size_t>(n);
  }
  // Flushed before the rename, so the final name is not given to a file whose bytes have yet to
  // reach the disk.
  if (::fsync(fd) != 0) return failWith(lastErrno());
  // A failed close does not go through failWith, which would close the descriptor a second time
  // and might hit one that another thread has just opened.
  if (::close(fd) != 0) {
    const auto code = lastErrno();
    ::unlink(pattern.c_str());
    return code;
  }
  if (::rename(pattern.c_str(), target.c_str()) != 0) {
    const auto code = lastErrno();
    ::unlink(pattern.c_str());
    return code;
  }
  return {};
}

// GCM must not use one nonce for two different messages under the same key. Taking it from the
// content's hash ties it to the content. The hash must hold at least 12 bytes; the callers check
// for 32 first.
std::span<const std::uint8_t, crypto::gcmNonceBytes> nonceOf(std::span<const std::uint8_t> hash) {
  return hash.first<crypto::gcmNonceBytes>();
}

}  // namespace

std::string BlobStoreFailure::describe() const {
  switch (kind) {
    case Case::cannotCreateRoot:
      return l10n::localizedFormat(textDomain, "could not create the blob directory: %@", {text});
    case Case::notFound: return l10n::localizedFormat(textDomain, "no blob %@…", {text.substr(0, 16)});
    case Case::cannotAuthenticate:
      return l10n::localizedFormat(textDomain, "blob %@… does not authenticate — altered, or the wrong file",
                                   {text.substr(0, 16)});
    case Case::shortHash:
      return l10n::localizedFormat(textDomain, "a hash must be 32 bytes, got %lld", {static_cast<long long>(length)});
  }
  return {};
}

std::string FileSystemFailure::describe() const {
  if (path.empty()) return code.message();
  return code.message() + ": " + path;
}

std::string describe(const BlobError& error) {
  return std::visit([](const auto& e) { return e.describe(); }, error);
}

// Recurses up to the nearest existing folder, then creates downwards. Folders that already exist
// keep their mode.
std::error_code makePrivateDirectories(const fs::path& folder) {
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return {};
  const fs::path parent = folder.parent_path();
  if (!parent.empty() && parent != folder) {
    if (auto parentError = makePrivateDirectories(parent)) return parentError;
  }
  // EEXIST is accepted because another process may create the folder between the check and mkdir.
  // The check that follows still refuses a plain file of that name.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return lastErrno();
  if (!fs::is_directory(folder, ec)) return std::make_error_code(std::errc::not_a_directory);
  return {};
}

std::int64_t folderByteSize(const fs::path& folder) {
  std::int64_t total = 0;
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  if (ec) return 0;
  for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    std::error_code sizeError;
    // symlink_status does not follow links, so a symbolic link is skipped and its target's size is
    // not added.
    const auto status = it->symlink_status(sizeError);
    if (sizeError || !fs::is_regular_file(status)) continue;
    const auto size = it->file_size(sizeError);
    if (!sizeError) total += static_cast<std::int64_t>(size);
  }
  return total;
}

// The label in keyInfo separates this key from others derived from the same master key. With
// another label, files already stored would no longer authenticate.
Result<crypto::SymmetricKey, BlobError> BlobStore::derive(const crypto::SymmetricKey& masterKey) {
  auto derived = crypto::hkdfSha256(masterKey.bytes(), {}, crypto::bytesOf(keyInfo), crypto::SymmetricKey::byteCount);
  if (!derived) return fail(BlobError{derived.error()});
  std::array<std::uint8_t, crypto::SymmetricKey::byteCount> bytes{};
  std::copy(derived->begin(), derived->end(), bytes.begin());
  crypto::SymmetricKey key(bytes);
  std::fill(bytes.begin(), bytes.end(), 0);
  std::fill(derived->begin(), derived->end(), 0);
  return key;
}

// The key is derived before any folder is made, so a failed derivation leaves nothing on disk.
Result<std::shared_ptr<BlobStore>, BlobError> BlobStore::open(fs::path root, const crypto::SymmetricKey& masterKey) {
  auto key = derive(masterKey);
  if (!key) return fail(key.error());
  if (const auto ec = makePrivateDirectories(root)) {
    return fail(BlobError{BlobStoreFailure::cannotCreateRoot(ec.message())});
  }
  return std::shared_ptr<BlobStore>(new BlobStore(std::move(root), std::move(key).value()));
}

// A hash starting with bytes ab 12 gives root/ab/12/ab12…, while the single byte ab gives
// root/ab/ab.
fs::path BlobStore::url(std::span<const std::uint8_t> hash) const {
  const std::string name = crypto::hex(hash);
  fs::path folder = root_;
  folder /= name.substr(0, std::min<std::size_t>(2, name.size()));
  folder /= name.size() > 2 ? name.substr(2, 2) : std::string();
  return folder / name;
}

Result<Bytes, BlobError> BlobStore::authenticatedRead(const fs::path& file, std::span<const std::uint8_t> hash,
                                                      const std::string& name) {
  const auto sealed = readWhole(file);
  if (!sealed) return fail(BlobError{BlobStoreFailure::notFound(name)});
  // A file shorter than the tag cannot be a sealed blob; one of exactly 16 bytes can, as the
  // sealed form of empty content. The hash length is checked here because nonceOf needs its first
  // 12 bytes.
  if (sealed->size() < tagBytes || hash.size() != 32) {
    return fail(BlobError{BlobStoreFailure::cannotAuthenticate(name)});
  }
  auto plain = crypto::aes256GcmOpen(key_, nonceOf(hash), *sealed);
  if (!plain) return fail(BlobError{BlobStoreFailure::cannotAuthenticate(name)});
  return std::move(plain).value();
}

Result<Bytes, BlobError> BlobStore::put(std::span<const std::uint8_t> data, std::string_view /*uti*/) {
  std::lock_guard lock(mutex_);
  const crypto::Digest digest = crypto::sha256(data);
  const Bytes hash(digest.begin(), digest.end());
  const fs::path file = url(hash);

  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  // GCM ciphertext is as long as the plain text, so 100 bytes of content make a 116-byte file.
  // Another size, or a missing file, goes straight to writing without a read or decryption.
  if (!ec && size == data.size() + tagBytes) {
    // The same content is normally stored already; keep the file only when it really
    // authenticates, so a damaged file is repaired by the next copy of its content.
    if (authenticatedRead(file, hash, crypto::hex(hash)).ok()) return hash;
  }
  if (hash.size() != 32) return fail(BlobError{BlobStoreFailure::shortHash(static_cast<std::int64_t>(hash.size()))});
  auto sealed = crypto::aes256GcmSeal(key_, nonceOf(hash), data);
  if (!sealed) return fail(BlobError{sealed.error()});
  // The level folders are made on demand, since unlink may have removed them when they became
  // empty.
  if (const auto dirError = makePrivateDirectories(file.parent_path())) {
    return fail(BlobError{FileSystemFailure{dirError, file.parent_path().string()}});
  }
  if (const auto writeError = writeAtomically(file, *sealed)) {
    return fail(BlobError{FileSystemFailure{writeError, file.string()}});
  }
  return hash;
}

Result<Bytes, BlobError> BlobStore::get(std::span<const std::uint8_t> hash) {
  std::lock_guard lock(mutex_);
  return authenticatedRead(url(hash), hash, crypto::hex(hash));
}

Result<Ok, BlobError> BlobStore::unlink(const std::vector<Bytes>& hashes) {
  std::lock_guard lock(mutex_);
  const std::string rootText = root_.lexically_normal().string();
  for (const auto& hash : hashes) {
    const fs::path file = url(hash);
    ::unlink(file.c_str());
    // Climbs from the blob's folder: once ab/12 is empty it goes, then ab if that is empty too.
    // The climb ends at the first folder that still has entries or cannot be listed, and the root
    // itself stays.
    fs::path folder = file.parent_path();
    while (true) {
      const std::string folderText = folder.lexically_normal().string();
      if (folderText == rootText || !folderText.starts_with(rootText)) break;
      std::error_code ec;
      fs::directory_iterator entries(folder, ec);
      if (ec) break;
      if (entries != fs::directory_iterator()) break;
      ::rmdir(folder.c_str());
      folder = folder.parent_path();
    }
  }
  return Ok{};
}

// An unreadable root gives an empty set, and a walk cut short by an error gives the names met so
// far.
Result<std::set<Bytes>, BlobError> BlobStore::storedHashes() {
  std::lock_guard lock(mutex_);
  std::set<Bytes> out;
  std::error_code ec;
  fs::recursive_directory_iterator it(root_, fs::directory_options::skip_permission_denied, ec);
  if (ec) return out;
  for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().string();
    if (!isHexName(name)) continue;
    if (auto bytes = crypto::bytesFromHex(name)) out.insert(std::move(*bytes));
  }
  return out;
}

std::int64_t BlobStore::byteSize() {
  std::lock_guard lock(mutex_);
  return folderByteSize(root_);
}

void BlobStore::removeStaleTemporaries() {
  std::lock_guard lock(mutex_);
  std::error_code ec;
  // The paths are collected first and deleted after the walk, so the folders do not change under
  // the iterator.
  std::vector<fs::path> stale;
  fs::recursive_directory_iterator it(root_, fs::directory_options::skip_permission_denied, ec);
  if (ec) return;
  for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    if (it->path().filename().string().starts_with(kTemporaryPrefix)) stale.push_back(it->path());
  }
  for (const auto& path : stale) ::unlink(path.c_str());
}

}  // namespace morvelt::clip
