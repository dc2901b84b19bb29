#pragma once
// Small wrappers over OpenSSL 3: SHA-256, HKDF-SHA256, AES-256-GCM and secure random bytes.
//
// Nothing here hands out a zero-filled buffer in place of random bytes, or plain text whose
// authentication tag did not verify.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Base/Result.h"

namespace morvelt::crypto {

using Bytes = std::vector<std::uint8_t>;
using Digest = std::array<std::uint8_t, 32>;

inline std::span<const std::uint8_t> bytesOf(std::string_view text) noexcept {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A failure of the cryptographic library, with its own message.
struct CryptoFailure {
  std::string message;
  [[nodiscard]] std::string describe() const { return message; }
  friend bool operator==(const CryptoFailure&, const CryptoFailure&) = default;
};

// Incremental SHA-256.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  Sha256& update(std::span<const std::uint8_t> data);
  Sha256& update(std::string_view data) { return update(bytesOf(data)); }
  // The digest of everything fed so far; the object is spent afterwards.
  Digest finish();

 private:
  void* context_;  // EVP_MD_CTX
};

Digest sha256(std::span<const std::uint8_t> data);
inline Digest sha256(std::string_view data) { return sha256(bytesOf(data)); }

// Fills `out` from the operating system's secure random source; false when it failed
// (the buffer is then wiped to zeros, which the caller must not use).
[[nodiscard]] bool randomBytes(std::span<std::uint8_t> out) noexcept;

// HKDF with SHA-256 (RFC 5869): `length` output bytes. An empty salt is RFC 5869's absent salt.
Result<Bytes, CryptoFailure> hkdfSha256(std::span<const std::uint8_t> inputKey, std::span<const std::uint8_t> salt,
                                        std::span<const std::uint8_t> info, std::size_t length);

// A 256-bit symmetric key; its bytes are wiped when it goes.
class SymmetricKey {
 public:
  static constexpr std::size_t byteCount = 32;
  explicit SymmetricKey(const std::array<std::uint8_t, byteCount>& bytes) : bytes_(bytes) {}
  SymmetricKey(const SymmetricKey&) = default;
  SymmetricKey& operator=(const SymmetricKey&) = default;
  ~SymmetricKey();

  // Accepts exactly 64 lower-case hexadecimal characters (a valid database key); every other
  // text, upper-case digits included, gives nothing.
  static std::optional<SymmetricKey> fromHex(std::string_view hexKey);

  [[nodiscard]] std::span<const std::uint8_t, byteCount> bytes() const noexcept { return bytes_; }

 private:
  std::array<std::uint8_t, byteCount> bytes_;
};

inline constexpr std::size_t gcmNonceBytes = 12;
inline constexpr std::size_t gcmTagBytes = 16;

// AES-256-GCM: the ciphertext (as long as the plain text) followed by the 16-byte tag.
Result<Bytes, CryptoFailure> aes256GcmSeal(const SymmetricKey& key, std::span<const std::uint8_t, gcmNonceBytes> nonce,
                                           std::span<const std::uint8_t> plain, std::span<const std::uint8_t> aad = {});
// Opens ciphertext-and-tag; fails when it is shorter than the tag or the tag does not verify.
Result<Bytes, CryptoFailure> aes256GcmOpen(const SymmetricKey& key, std::span<const std::uint8_t, gcmNonceBytes> nonce,
                                           std::span<const std::uint8_t> sealed,
                                           std::span<const std::uint8_t> aad = {});

// Lower-case hexadecimal, two digits per byte, most significant digit first, no separator.
std::string hex(std::span<const std::uint8_t> data);
// Hexadecimal (either case) to bytes; nothing for an odd length or a non-hexadecimal pair.
std::optional<Bytes> bytesFromHex(std::string_view text);

// Overwrites memory that held a secret, in a way the compiler may not remove.
void secureZero(void* data, std::size_t size) noexcept;
inline void secureZero(std::string& text) noexcept { secureZero(text.data(), text.size()); }
inline void secureZero(Bytes& bytes) noexcept { secureZero(bytes.data(), bytes.size()); }

}  // namespace morvelt::crypto
