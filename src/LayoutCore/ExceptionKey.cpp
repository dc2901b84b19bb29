#include "LayoutCore/ExceptionKey.h"

#include "LayoutCore/Apostrophe.h"
#include "LayoutCore/Transposer.h"
#include "Platform/Base/Unicode.h"

namespace morvelt::layout {
namespace {

bool isLetterOrNumber(std::string_view character) noexcept {
  const auto first = unicode::firstScalar(character);
  return first && (unicode::isAlphabetic(*first) || unicode::isNumeric(*first));
}

}  // namespace

std::string ExceptionKey::normalise(std::string_view text) {
  std::string folded = unicode::lowercased(text);
  if (Apostrophe::needsNormalising(folded)) folded = Apostrophe::normalise(folded);
  if (!unicode::isNFC(folded)) folded = unicode::nfc(folded);
  std::size_t begin = std::string::npos;
  std::size_t end = 0;
  unicode::forEachGrapheme(folded, [&](std::string_view c) {
    if (isLetterOrNumber(c)) {
      const auto offset = static_cast<std::size_t>(c.data() - folded.data());
      if (begin == std::string::npos) begin = offset;
      end = offset + c.size();
    }
    return true;
  });
  if (begin == std::string::npos) return {};
  return folded.substr(begin, end - begin);
}

std::vector<std::uint8_t> ExceptionKey::encode(std::span<const KeyStroke> keys) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(keys.size() * 2);
  for (const KeyStroke& k : keys) {
    bytes.push_back(static_cast<std::uint8_t>(k.keyCode & 0xFF));
    bytes.push_back(k.modState);
  }
  return bytes;
}

std::optional<ExceptionKey> ExceptionKey::fromText(std::string_view text, const LayoutTable& activeLayout) {
  std::string normalised = normalise(text);
  if (normalised.empty()) return std::nullopt;
  ExceptionKey key;
  key.normalizedString = std::move(normalised);
  if (const auto strokes = Transposer::keySequence(text, activeLayout)) key.keySeq = encode(*strokes);
  return key;
}

std::optional<ExceptionKey> ExceptionKey::fromString(std::string_view text) {
  std::string normalised = normalise(text);
  if (normalised.empty()) return std::nullopt;
  return ExceptionKey{std::nullopt, std::move(normalised)};
}

ExceptionKey ExceptionKey::fromKeystrokes(std::span<const KeyStroke> keys, std::string_view rendered) {
  return ExceptionKey{encode(keys), normalise(rendered)};
}

}  // namespace morvelt::layout
