/*
 * Reduces a capture to one SHA-256 digest by which equal content can be recognised. canonical()
 * maps the clip kind to a class, hashes that class's word and a zero byte, then the bytes
 * payload() picks for the class; payload() falls back to firstRepresentation() when the preferred
 * bytes are absent. Types and file addresses are ordered through scalarLess(), so capture order
 * matters only between equal ones. redactionNonce() stands apart and reads no capture.
 */
#include "ClipCore/ContentHash.h"

#include <unicode/unistr.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>

#include "Platform/Base/Unicode.h"

namespace morvelt::clip::ContentHash {
namespace {

// Bytes read as UTF-8, each ill-formed sequence replaced by U+FFFD.
std::string decodeReplacing(const Bytes& data) {
  const auto* chars = reinterpret_cast<const char*>(data.data());
  std::string_view view(chars, data.size());
  // Valid input is returned byte for byte; only ill-formed input takes the round trip through
  // UTF-16.
  if (unicode::isValidUtf8(view)) return std::string(view);
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(chars, static_cast<int32_t>(data.size()))).toUTF8String(out);
  return out;
}

// Texts ordered by Unicode scalar values, canonically equivalent texts equal.
bool scalarLess(std::string_view a, std::string_view b) {
  const bool asciiOnly = std::all_of(a.begin(), a.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }) &&
                         std::all_of(b.begin(), b.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  // ASCII text is its own NFC form, so skipping the normalisation here does not change the order.
  if (asciiOnly) return a < b;
  // Normalising first matters: e followed by U+0301 starts with 0x65 and would sort before f,
  // while its composed form starts with 0xC3 and sorts after f.
  return unicode::nfc(a) < unicode::nfc(b);  // UTF-8 byte order is scalar order
}

}  // namespace

Class classOf(ClipKind kind) noexcept {
  switch (kind) {
    case ClipKind::image: return Class::image;
    case ClipKind::fileURL:
    case ClipKind::filePromise: return Class::file;
    default: return Class::text;
  }
}

// These words go into the content hash: changing one changes the digest of all content in its
// class.
std::string_view domainWord(Class hashClass) noexcept {
  switch (hashClass) {
    case Class::image: return "image";
    case Class::file: return "file";
    case Class::text: break;
  }
  return "text";
}

Bytes firstRepresentation(const CapturedContent& content) {
  if (content.reps.empty()) return {};
  // The earliest of equal ones, as a stable sort would put first.
  const auto first = std::min_element(content.reps.begin(), content.reps.end(),
                                      [](const CapturedRep& a, const CapturedRep& b) {
                                        if (a.itemIndex != b.itemIndex) return a.itemIndex < b.itemIndex;
                                        return scalarLess(a.uti, b.uti);
                                      });
  return first->data;
}

Bytes payload(const CapturedContent& content, Class hashClass) {
  switch (hashClass) {
    case Class::text:
      if (content.canonicalText) return Bytes(content.canonicalText->begin(), content.canonicalText->end());
      return firstRepresentation(content);
    case Class::image:
      for (const auto& rep : content.reps) {
        if (rep.uti == canonicalImageUTI) return rep.data;
      }
      return firstRepresentation(content);
    case Class::file: {
      std::vector<std::string> addresses;
      for (const auto& rep : content.reps) {
        if (rep.uti == fileURLUTI) addresses.push_back(decodeReplacing(rep.data));
      }
      if (addresses.empty()) return firstRepresentation(content);
      // Sorting lets the same files copied in another order give the same payload: b then a
      // becomes a, newline, b. Repeated addresses are kept, so a file listed twice differs from
      // one listed once.
      std::stable_sort(addresses.begin(), addresses.end(),
                       [](const std::string& a, const std::string& b) { return scalarLess(a, b); });
      std::string joined;
      for (std::size_t i = 0; i < addresses.size(); ++i) {
        if (i > 0) joined.push_back('\n');
        joined += addresses[i];
      }
      return Bytes(joined.begin(), joined.end());
    }
  }
  return {};
}

crypto::Digest canonical(const CapturedContent& content) {
  const Class hashClass = classOf(content.kind);
  crypto::Sha256 hasher;
  hasher.update(domainWord(hashClass));
  const std::uint8_t zero = 0;
  hasher.update(std::span<const std::uint8_t>(&zero, 1));
  // Must feed the same bytes payload() returns for this case, or the digest would stop being the
  // hash of the payload.
  if (hashClass == Class::text && content.canonicalText) {
    hasher.update(*content.canonicalText);  // no copy for the common case
  } else {
    hasher.update(payload(content, hashClass));
  }
  return hasher.finish();
}

crypto::Digest redactionNonce() {
  std::array<std::uint8_t, 32> seed{};
  if (!crypto::randomBytes(seed)) {
    // Without the random source, a process-wide counter and the clocks still keep two
    // nonces apart.
    static std::atomic<std::uint64_t> fallback{0};
    const std::uint64_t values[3] = {
        fallback.fetch_add(1) + 1,
        static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()),
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())};
    std::memcpy(seed.data(), values, sizeof values);
  }
  return crypto::sha256(std::span<const std::uint8_t>(seed));
}

}  // namespace morvelt::clip::ContentHash
