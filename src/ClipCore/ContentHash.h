#pragma once
// The canonical content hash of a capture (clipboard de-duplication) and the redaction nonce.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "ClipCore/ClipItem.h"
#include "Platform/Base/Crypto.h"

namespace morvelt::clip::ContentHash {

inline constexpr std::string_view canonicalImageUTI = "public.png";
inline constexpr std::string_view fileURLUTI = "public.file-url";

// The hash class of a kind; its domain word is hashed ahead of the content so that equal
// bytes of different classes never give the same hash.
enum class Class : std::uint8_t { text, image, file };
Class classOf(ClipKind kind) noexcept;
std::string_view domainWord(Class hashClass) noexcept;

// SHA-256 of the domain word, one 0x00 byte and the capture's payload in its class.
crypto::Digest canonical(const CapturedContent& content);

// The bytes that stand for the content in its class.
Bytes payload(const CapturedContent& content, Class hashClass);
// The fallback payload: the first representation by item index, then type.
Bytes firstRepresentation(const CapturedContent& content);

// The hash of a redacted item: the SHA-256 of 32 fresh random bytes, so it never matches
// any other item.
crypto::Digest redactionNonce();

}  // namespace morvelt::clip::ContentHash
