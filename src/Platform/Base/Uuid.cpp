/*
 * Makes random UUIDs, converts them to and from hexadecimal text and hashes them; both letter
 * cases share one formatter and differ in the digit table they pass.
 */
#include "Platform/Base/Uuid.h"

#include <random>

namespace morvelt {
namespace {

int hexValue(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string text(const Uuid& id, const char* digits) {
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < id.bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(digits[id.bytes[i] >> 4]);
    out.push_back(digits[id.bytes[i] & 0xF]);
  }
  return out;
}

}  // namespace

Uuid Uuid::random() {
  // The kernel's random source (getrandom), not a seeded generator.
  thread_local std::random_device device;
  Uuid id;
  for (std::size_t i = 0; i < id.bytes.size(); i += 4) {
    const std::uint32_t word = device();
    for (std::size_t k = 0; k < 4; ++k) id.bytes[i + k] = static_cast<std::uint8_t>(word >> (8 * k));
  }
  // Six bits are fixed: the high half of byte 6 becomes 4, the version, and the top two bits of
  // byte 8 become 10, the variant. A random 0xF7 in both places turns into 0x47 and 0xB7.
  id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0F) | 0x40);
  id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3F) | 0x80);
  return id;
}

std::optional<Uuid> Uuid::parse(std::string_view t) noexcept {
  if (t.size() != 36) return std::nullopt;
  Uuid id;
  std::size_t byte = 0;
  for (std::size_t i = 0; i < t.size();) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (t[i] != '-') return std::nullopt;
      ++i;
      continue;
    }
    const int hi = hexValue(t[i]);
    // The length check keeps i + 1 in range: without the hyphens 32 digits remain, read as 16
    // whole pairs that fill `bytes` exactly.
    const int lo = hexValue(t[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    id.bytes[byte++] = static_cast<std::uint8_t>(hi << 4 | lo);
    i += 2;
  }
  return id;
}

std::string Uuid::uppercased() const { return text(*this, "0123456789ABCDEF"); }
std::string Uuid::lowercased() const { return text(*this, "0123456789abcdef"); }

}  // namespace morvelt

std::size_t std::hash<morvelt::Uuid>::operator()(const morvelt::Uuid& id) const noexcept {
  std::uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (std::uint8_t b : id.bytes) {
    // The byte goes in before the multiplication, which wraps at 64 bits.
    h ^= b;
    h *= 1099511628211ull;
  }
  return static_cast<std::size_t>(h);
}
