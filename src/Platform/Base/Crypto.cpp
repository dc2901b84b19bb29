/*
 * Wraps OpenSSL's EVP interface for hashing, key derivation and AES-256-GCM, next to random bytes
 * and hex conversion. Key derivation and the cipher report failure as a CryptoFailure, mostly
 * worded by `lastError`, while a hash that cannot be set up aborts the process. Sealed data is the
 * ciphertext followed by its tag; the nonce and the additional data are not in it, so whoever
 * opens it must supply the same ones again.
 */
#include "Platform/Base/Crypto.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <climits>
#include <memory>

namespace morvelt::crypto {
namespace {

// Takes the oldest entry of this thread's OpenSSL error queue and drops the rest, so that a later
// failure does not report a stale reason. With an empty queue the message is `what` alone.
std::string lastError(std::string_view what) {
  std::string message(what);
  const unsigned long code = ERR_get_error();
  if (code != 0) {
    char buffer[256];
    ERR_error_string_n(code, buffer, sizeof buffer);
    message += ": ";
    message += buffer;
  }
  ERR_clear_error();
  return message;
}

// Frees the context on every early return of seal and open; OpenSSL also clears the key state held
// in it.
struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* c) const noexcept { EVP_CIPHER_CTX_free(c); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

// OpenSSL takes these lengths as int; a larger size would change its value in the cast.
bool fitsInt(std::size_t n) noexcept { return n <= static_cast<std::size_t>(INT_MAX); }

}  // namespace

// Since a failed set-up aborts, the other methods can count on a context that is ready.
Sha256::Sha256() : context_(EVP_MD_CTX_new()) {
  if (context_ == nullptr || EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(context_), EVP_sha256(), nullptr) != 1) {
    std::abort();  // out of memory or a broken library: nothing sensible to fall back on
  }
}

Sha256::~Sha256() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(context_)); }

Sha256& Sha256::update(std::span<const std::uint8_t> data) {
  // An empty span may carry a null pointer, and adding no bytes leaves the digest as it was.
  if (!data.empty()) EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(context_), data.data(), data.size());
  return *this;
}

// Ends the computation: OpenSSL accepts no more data on a finalised context until it is
// initialised again, so this comes once, after the last `update`.
Digest Sha256::finish() {
  Digest digest{};
  unsigned int length = 0;
  EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(context_), digest.data(), &length);
  return digest;
}

Digest sha256(std::span<const std::uint8_t> data) {
  Digest digest{};
  unsigned int length = 0;
  if (EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1) std::abort();
  return digest;
}

bool randomBytes(std::span<std::uint8_t> out) noexcept {
  if (out.empty()) return true;
  if (fitsInt(out.size()) && RAND_bytes(out.data(), static_cast<int>(out.size())) == 1) return true;
  // On failure the buffer is zeroed, so it holds neither old content nor a partial fill; the
  // caller must still check the result, as zeros are no random bytes.
  secureZero(out.data(), out.size());
  return false;
}

// Runs HKDF's extract and expand steps in one call. HKDF yields at most 255 digests of output, so
// with SHA-256 a `length` above 255 * 32 = 8160 bytes fails.
Result<Bytes, CryptoFailure> hkdfSha256(std::span<const std::uint8_t> inputKey, std::span<const std::uint8_t> salt,
                                        std::span<const std::uint8_t> info, std::size_t length) {
  EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
  if (kdf == nullptr) return fail(CryptoFailure{lastError("HKDF is not available")});
  EVP_KDF_CTX* context = EVP_KDF_CTX_new(kdf);
  // The context keeps its own reference to the algorithm, so the fetched one can be released at
  // once, whether or not the context was made.
  EVP_KDF_free(kdf);
  if (context == nullptr) return fail(CryptoFailure{lastError("HKDF context")});
  char digestName[] = "SHA256";
  // OpenSSL's parameter API takes non-const pointers; it does not write through them.
  auto mutableBytes = [](std::span<const std::uint8_t> s) {
    return const_cast<void*>(static_cast<const void*>(s.data()));  // NOLINT
  };
  // Stands in for the data pointer of an empty span, which may be null; with size 0 nothing is
  // read from it.
  static std::uint8_t empty = 0;
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string("digest", digestName, 0),
      OSSL_PARAM_construct_octet_string("key", inputKey.empty() ? &empty : mutableBytes(inputKey), inputKey.size()),
      OSSL_PARAM_construct_octet_string("salt", salt.empty() ? &empty : mutableBytes(salt), salt.size()),
      OSSL_PARAM_construct_octet_string("info", info.empty() ? &empty : mutableBytes(info), info.size()),
      OSSL_PARAM_construct_end()};
  Bytes out(length);
  const int ok = EVP_KDF_derive(context, out.data(), out.size(), params);
  // Freed before the result is tested, so success and failure both release it.
  EVP_KDF_CTX_free(context);
  if (ok != 1) return fail(CryptoFailure{lastError("HKDF failed")});
  return out;
}

// A plain fill of memory about to die may be optimised away; OPENSSL_cleanse is not.
SymmetricKey::~SymmetricKey() { OPENSSL_cleanse(bytes_.data(), bytes_.size()); }

// Takes exactly two lowercase digits per byte; unlike `bytesFromHex`, it refuses "AB".
std::optional<SymmetricKey> SymmetricKey::fromHex(std::string_view hexKey) {
  if (hexKey.size() != 2 * byteCount) return std::nullopt;
  std::array<std::uint8_t, byteCount> bytes{};
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < byteCount; ++i) {
    const int hi = nibble(hexKey[2 * i]);
    const int lo = nibble(hexKey[2 * i + 1]);
    if (hi < 0 || lo < 0) {
      // The digits read so far are already part of a key, so they are wiped before giving up.
      OPENSSL_cleanse(bytes.data(), bytes.size());
      return std::nullopt;
    }
    bytes[i] = static_cast<std::uint8_t>(hi << 4 | lo);
  }
  SymmetricKey key(bytes);
  // The key has its own copy, wiped by its destructor; this local array has none to do it.
  OPENSSL_cleanse(bytes.data(), bytes.size());
  return key;
}

// A nonce must never be used twice with the same key: GCM then loses both secrecy and
// authenticity. Empty `plain` is allowed and gives a result that is the tag alone.
Result<Bytes, CryptoFailure> aes256GcmSeal(const SymmetricKey& key, std::span<const std::uint8_t, gcmNonceBytes> nonce,
                                           std::span<const std::uint8_t> plain, std::span<const std::uint8_t> aad) {
  if (!fitsInt(plain.size()) || !fitsInt(aad.size())) return fail(CryptoFailure{"AES-GCM: input too large"});
  CipherContext context(EVP_CIPHER_CTX_new());
  if (!context) return fail(CryptoFailure{lastError("AES-GCM context")});
  auto* c = context.get();
  // The order matters: the cipher is chosen first, then the nonce length is set, and only then are
  // key and nonce loaded, as the nonce is read at the length in force.
  if (EVP_EncryptInit_ex(c, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(gcmNonceBytes), nullptr) != 1 ||
      EVP_EncryptInit_ex(c, nullptr, nullptr, key.bytes().data(), nonce.data()) != 1) {
    return fail(CryptoFailure{lastError("AES-GCM init")});
  }
  int length = 0;
  // A null output marks the bytes as additional data, authenticated but not encrypted. They must
  // go in before any plaintext.
  if (!aad.empty() && EVP_EncryptUpdate(c, nullptr, &length, aad.data(), static_cast<int>(aad.size())) != 1) {
    return fail(CryptoFailure{lastError("AES-GCM data")});
  }
  Bytes out(plain.size() + gcmTagBytes);
  int written = 0;
  if (!plain.empty() && EVP_EncryptUpdate(c, out.data(), &written, plain.data(), static_cast<int>(plain.size())) != 1) {
    return fail(CryptoFailure{lastError("AES-GCM encrypt")});
  }
  int tail = 0;
  // GCM has no padding, so this writes no bytes, but it completes the tag and must precede reading
  // it.
  if (EVP_EncryptFinal_ex(c, out.data() + written, &tail) != 1) return fail(CryptoFailure{lastError("AES-GCM final")});
  if (EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_GCM_GET_TAG, static_cast<int>(gcmTagBytes), out.data() + plain.size()) != 1) {
    return fail(CryptoFailure{lastError("AES-GCM tag")});
  }
  return out;
}

Result<Bytes, CryptoFailure> aes256GcmOpen(const SymmetricKey& key, std::span<const std::uint8_t, gcmNonceBytes> nonce,
                                           std::span<const std::uint8_t> sealed, std::span<const std::uint8_t> aad) {
  if (sealed.size() < gcmTagBytes) return fail(CryptoFailure{"AES-GCM: shorter than its tag"});
  if (!fitsInt(sealed.size()) || !fitsInt(aad.size())) return fail(CryptoFailure{"AES-GCM: input too large"});
  // The length check above keeps this unsigned subtraction from wrapping. Input of exactly the
  // tag's size gives n = 0, and its tag is still verified along with the additional data.
  const std::size_t n = sealed.size() - gcmTagBytes;
  CipherContext context(EVP_CIPHER_CTX_new());
  if (!context) return fail(CryptoFailure{lastError("AES-GCM context")});
  auto* c = context.get();
  if (EVP_DecryptInit_ex(c, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(gcmNonceBytes), nullptr) != 1 ||
      EVP_DecryptInit_ex(c, nullptr, nullptr, key.bytes().data(), nonce.data()) != 1) {
    return fail(CryptoFailure{lastError("AES-GCM init")});
  }
  int length = 0;
  if (!aad.empty() && EVP_DecryptUpdate(c, nullptr, &length, aad.data(), static_cast<int>(aad.size())) != 1) {
    return fail(CryptoFailure{lastError("AES-GCM data")});
  }
  Bytes out(n);
  int written = 0;
  if (n > 0 && EVP_DecryptUpdate(c, out.data(), &written, sealed.data(), static_cast<int>(n)) != 1) {
    return fail(CryptoFailure{lastError("AES-GCM decrypt")});
  }
  // Copied because the control call takes a non-const pointer, while `sealed` is read-only.
  Bytes tag(sealed.begin() + static_cast<std::ptrdiff_t>(n), sealed.end());
  // The expected tag must be in place before the final call, which does the comparison.
  if (EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_GCM_SET_TAG, static_cast<int>(gcmTagBytes), tag.data()) != 1) {
    return fail(CryptoFailure{lastError("AES-GCM tag")});
  }
  int tail = 0;
  // Until this succeeds the decrypted bytes are unverified, so on failure they are wiped and not
  // returned. A wrong key, nonce, additional data, ciphertext or tag all end here with the same
  // message.
  if (EVP_DecryptFinal_ex(c, out.data() + written, &tail) != 1) {
    OPENSSL_cleanse(out.data(), out.size());
    ERR_clear_error();
    return fail(CryptoFailure{"AES-GCM: authentication failed"});
  }
  return out;
}

// High digit first and always two per byte, so 0x05 becomes "05" and the output can be read back
// by `bytesFromHex`.
std::string hex(std::span<const std::uint8_t> data) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(data.size() * 2);
  for (std::uint8_t b : data) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 0x0F]);
  }
  return out;
}

// Takes either case and is all or nothing: an odd length or one bad character gives nullopt, while
// empty text gives empty bytes. For "7f", 7 << 4 | 15 is 127.
std::optional<Bytes> bytesFromHex(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  Bytes out;
  out.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int hi = nibble(text[i]);
    const int lo = nibble(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
  }
  return out;
}

}  // namespace morvelt::crypto

namespace morvelt::crypto {

void secureZero(void* data, std::size_t size) noexcept {
  if (data != nullptr && size != 0) OPENSSL_cleanse(data, size);
}

}  // namespace morvelt::crypto
