#pragma once
// The language models of every language, and the language-model file that carries them:
// "Models/morvelt-models.mvtm", little-endian, magic "MVTM", version 1. Only the trigram
// counts are stored; contexts and alphabets are rebuilt on reading.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "LayoutCore/LanguageTag.h"
#include "LayoutCore/NGramModel.h"
#include "Platform/Base/Result.h"

namespace morvelt::layout {

// Why a model file could not be read or written.
struct ModelLoadError {
  enum class Kind : std::uint8_t { unsupportedFormat, truncated, inconsistent, notAModelFile, untrained };

  Kind kind = Kind::untrained;
  std::uint32_t found = 0;      // unsupportedFormat: the file's version
  std::uint32_t supported = 0;  // unsupportedFormat: the version this reader knows
  std::int64_t asked = 0;       // truncated: bytes asked for
  std::int64_t left = 0;        // truncated: bytes left
  std::string message;          // inconsistent: what is wrong

  static ModelLoadError unsupportedFormat(std::uint32_t found, std::uint32_t supported) {
    return {Kind::unsupportedFormat, found, supported, 0, 0, {}};
  }
  static ModelLoadError truncated(std::int64_t asked, std::int64_t left) {
    return {Kind::truncated, 0, 0, asked, left, {}};
  }
  static ModelLoadError inconsistent(std::string message) {
    return {Kind::inconsistent, 0, 0, 0, 0, std::move(message)};
  }
  static ModelLoadError notAModelFile() { return {Kind::notAModelFile, 0, 0, 0, 0, {}}; }
  static ModelLoadError untrained() { return {Kind::untrained, 0, 0, 0, 0, {}}; }

  // The printable form: `unsupportedFormat(found: 2, supported: 1)`, `truncated(4, 0)`,
  // `inconsistent("language count 0")`, `notAModelFile`, `untrained`.
  [[nodiscard]] std::string describe() const;

  friend bool operator==(const ModelLoadError&, const ModelLoadError&) = default;
};

struct NGramModelSet {
  static constexpr std::array<char, 4> magic{'M', 'V', 'T', 'M'};
  static constexpr std::uint32_t formatVersion = 1;

  std::map<LanguageTag, NGramModel> models;

  // Reads a set from the file's bytes; nothing partial on failure.
  [[nodiscard]] static Result<NGramModelSet, ModelLoadError> decode(std::span<const std::uint8_t> bytes);
  [[nodiscard]] static Result<NGramModelSet, ModelLoadError> decode(std::string_view bytes);
  // Reads the whole file, then decodes it. A file that cannot be read throws
  // std::filesystem::filesystem_error.
  [[nodiscard]] static Result<NGramModelSet, ModelLoadError> load(const std::filesystem::path& path);

  // The file's bytes: blocks in ascending tag order, entries in ascending key order.
  [[nodiscard]] Result<std::vector<std::uint8_t>, ModelLoadError> encoded() const;
  // Encodes, then replaces the file atomically (a temporary file renamed into place).
  // Encoding failures are returned; a file that cannot be written throws
  // std::filesystem::filesystem_error.
  [[nodiscard]] Result<Ok, ModelLoadError> write(const std::filesystem::path& path) const;

  friend bool operator==(const NGramModelSet&, const NGramModelSet&) = default;
};

// SHA-256 of a byte string, for checking a model file's identity.
namespace SHA256 {
// 64 lower-case hexadecimal digits.
[[nodiscard]] std::string hexDigest(std::span<const std::uint8_t> bytes);
[[nodiscard]] std::string hexDigest(std::string_view bytes);
}  // namespace SHA256

}  // namespace morvelt::layout
