#pragma once
// What the user typed, as the learned exceptions key it: the keys that typed it (two bytes
// per keystroke) and its normalised text, both fingerprinted with the stable 64-bit FNV-1a
// hash so that stored rows match in every run and every process.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "LayoutCore/KeyStroke.h"
#include "LayoutCore/LayoutTable.h"

namespace morvelt::layout {

// The published 64-bit FNV-1a hash, never the process's randomised hasher.
namespace StableHash {
inline constexpr std::uint64_t offsetBasis = 0xcbf29ce484222325ULL;
inline constexpr std::uint64_t prime = 0x100000001b3ULL;

[[nodiscard]] constexpr std::uint64_t of(std::span<const std::uint8_t> bytes) noexcept {
  std::uint64_t hash = offsetBasis;
  for (std::uint8_t b : bytes) {
    hash ^= b;
    hash *= prime;
  }
  return hash;
}
// A string's UTF-8 bytes.
[[nodiscard]] constexpr std::uint64_t of(std::string_view text) noexcept {
  std::uint64_t hash = offsetBasis;
  for (char c : text) {
    hash ^= static_cast<std::uint8_t>(c);
    hash *= prime;
  }
  return hash;
}
}  // namespace StableHash

struct ExceptionKey {
  // Two bytes per keystroke in typing order: the low byte of the key code, then the
  // modifier state. Absent when some character has no keystroke, or for a text-only key.
  std::optional<std::vector<std::uint8_t>> keySeq;
  // The typed text normalised by `normalise`.
  std::string normalizedString;

  [[nodiscard]] std::optional<std::uint64_t> keySeqHash() const noexcept {
    if (!keySeq) return std::nullopt;
    return StableHash::of(*keySeq);
  }
  [[nodiscard]] std::uint64_t stringHash() const noexcept { return StableHash::of(normalizedString); }

  // The key of a typed text in the active layout: its keystrokes (capitals, apostrophes and
  // edge punctuation included) and its normalised text. Nothing when the normalised text is
  // empty; no key sequence when some character has no keystroke.
  [[nodiscard]] static std::optional<ExceptionKey> fromText(std::string_view text, const LayoutTable& activeLayout);
  // A key without a key sequence; nothing when the normalised text is empty.
  [[nodiscard]] static std::optional<ExceptionKey> fromString(std::string_view text);
  // The given keystrokes and the normalised rendered text (which may be empty).
  [[nodiscard]] static ExceptionKey fromKeystrokes(std::span<const KeyStroke> keys, std::string_view rendered);

  // Lower-cased, apostrophes unified, composed, and stripped of leading and trailing
  // characters that are neither letters nor numbers. May be empty.
  [[nodiscard]] static std::string normalise(std::string_view text);
  // The two-byte-per-keystroke encoding.
  [[nodiscard]] static std::vector<std::uint8_t> encode(std::span<const KeyStroke> keys);

  friend bool operator==(const ExceptionKey&, const ExceptionKey&) = default;
};

}  // namespace morvelt::layout

template <>
struct std::hash<morvelt::layout::ExceptionKey> {
  std::size_t operator()(const morvelt::layout::ExceptionKey& key) const noexcept {
    return static_cast<std::size_t>(key.stringHash() ^ key.keySeqHash().value_or(0));
  }
};
