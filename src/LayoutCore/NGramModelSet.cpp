/*
 * Reads and writes a set of language models as one compact binary file. Decoding walks a
 * bounds-checked cursor over the header and then one block per language, stops at the first
 * inconsistency and returns no partial set. The file stores trigram counts only; context counts
 * are rebuilt from them, and the stored alphabet size is checked against the characters found.
 * Encoding sorts languages and keys, so equal sets give equal bytes. Problems in the content come
 * back as error results, while failures of the file system are thrown, so callers of load and
 * write must handle both.
 */
#include "LayoutCore/NGramModelSet.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <system_error>
#include <unordered_set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "Platform/Base/Crypto.h"
#include "Platform/Base/Unicode.h"

namespace morvelt::layout {
namespace {

constexpr std::uint32_t kMaxLanguages = 63;

class Cursor {
 public:
  explicit Cursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  [[nodiscard]] std::size_t left() const noexcept { return bytes_.size() - pos_; }

  // The next n bytes, or the failure of asking for more than are left.
  Result<std::span<const std::uint8_t>, ModelLoadError> read(std::size_t n) {
    // Comparing with what is left, instead of adding n to the position, cannot overflow. A refused
    // read leaves the position where it was.
    if (n > left()) {
      return fail(ModelLoadError::truncated(static_cast<std::int64_t>(n), static_cast<std::int64_t>(left())));
    }
    auto out = bytes_.subspan(pos_, n);
    pos_ += n;
    return out;
  }

  Result<std::uint32_t, ModelLoadError> u32() {
    auto b = read(4);
    if (!b) return fail(b.error());
    const auto& s = *b;
    // Assembled byte by byte, lowest first, so the result depends on neither the machine's byte
    // order nor alignment: 01 02 00 00 reads as 1 + 2 * 256 = 513.
    return static_cast<std::uint32_t>(s[0]) | (static_cast<std::uint32_t>(s[1]) << 8) |
           (static_cast<std::uint32_t>(s[2]) << 16) | (static_cast<std::uint32_t>(s[3]) << 24);
  }

  Result<std::uint8_t, ModelLoadError> u8() {
    auto b = read(1);
    if (!b) return fail(b.error());
    return (*b)[0];
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

std::string_view asText(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>((v >> shift) & 0xFF));
}

// The characters of a block's keys other than the word markers. Characters of one scalar
// (nearly all) are kept as scalars, longer ones as text.
struct Alphabet {
  std::unordered_set<char32_t> scalars;
  std::unordered_set<std::string, StringHash, std::equal_to<>> clusters;
  [[nodiscard]] std::size_t size() const noexcept { return scalars.size() + clusters.size(); }
};

// The context of a key (its first two characters, or the whole key when shorter); adds the
// key's characters other than the word markers to the alphabet.
std::string_view contextAndAlphabet(std::string_view key, Alphabet& alphabet) {
  // Eight scalars cover an ordinary three-character key without allocating; a ninth sends the key
  // to the grapheme walk below.
  std::array<char32_t, 8> scalars{};
  std::size_t count = 0;
  std::size_t contextBytes = 0;
  bool simple = true;
  for (std::size_t pos = 0; pos < key.size();) {
    const char32_t c = unicode::decodeNext(key, pos);
    if (count == scalars.size()) {
      simple = false;
      break;
    }
    scalars[count++] = c;
    if (count == 2) contextBytes = pos;
  }
  // As many clusters as scalars: every character is one scalar.
  if (simple && unicode::graphemeCount(key) == count) {
    if (count < 2) contextBytes = key.size();
    for (std::size_t i = 0; i < count; ++i) {
      if (scalars[i] != 0x02 && scalars[i] != 0x03) alphabet.scalars.insert(scalars[i]);
    }
    return key.substr(0, contextBytes);
  }
  std::size_t seen = 0;
  // The byte count found above was measured in scalars and may cut a character in half, so it is
  // worked out again by grapheme. For "a", "e" with U+0301, and "b" there are four scalars but
  // three characters, and the context is the first 1 + 3 = 4 bytes.
  contextBytes = 0;
  unicode::forEachGrapheme(key, [&](std::string_view c) {
    if (seen < 2) contextBytes = static_cast<std::size_t>(c.data() - key.data()) + c.size();
    ++seen;
    if (c == NGramModel::wordStartMarker || c == NGramModel::wordEndMarker) return true;
    std::size_t end = 0;
    const char32_t first = unicode::decodeNext(c, end);
    // Single scalars go into the same set as on the fast path, or one character could be counted
    // twice.
    if (end == c.size()) {
      alphabet.scalars.insert(first);
    } else if (!alphabet.clusters.contains(c)) {
      alphabet.clusters.emplace(c);
    }
    return true;
  });
  return key.substr(0, contextBytes);
}

Result<std::pair<LanguageTag, NGramModel>, ModelLoadError> decodeBlock(Cursor& cursor) {
  auto tagBytes = cursor.read(4);
  if (!tagBytes) return fail(tagBytes.error());
  std::string_view tagText = asText(*tagBytes);
  // Shorter tags are padded with zero bytes, so "en" is followed by two; a tag of four bytes has
  // none and is used whole.
  if (const auto zero = tagText.find('\0'); zero != std::string_view::npos) tagText = tagText.substr(0, zero);
  const auto tag = unicode::isValidUtf8(tagText) ? languageTag(tagText) : std::nullopt;
  if (!tag) return fail(ModelLoadError::inconsistent("unknown language tag"));

  auto alphabetSize = cursor.u32();
  if (!alphabetSize) return fail(alphabetSize.error());
  auto trigramCount = cursor.u32();
  if (!trigramCount) return fail(trigramCount.error());
  if (*trigramCount == 0) return fail(ModelLoadError::untrained());

  NGramModel::CountMap trigrams;
  NGramModel::CountMap contexts;
  // Never reserve more than the bytes left could hold (an entry takes at least 5 bytes).
  trigrams.reserve(std::min<std::size_t>(*trigramCount, cursor.left() / 5));
  Alphabet alphabet;
  for (std::uint32_t i = 0; i < *trigramCount; ++i) {
    auto length = cursor.u8();
    if (!length) return fail(length.error());
    auto keyBytes = cursor.read(*length);
    if (!keyBytes) return fail(keyBytes.error());
    auto count = cursor.u32();
    if (!count) return fail(count.error());
    const std::string_view key = asText(*keyBytes);
    if (!unicode::isValidUtf8(key)) return fail(ModelLoadError::inconsistent("trigram key is not UTF-8"));
    const auto [entry, added] = trigrams.try_emplace(std::string(key), static_cast<double>(*count));
    // A repeated key is refused before its count can reach the context total.
    if (!added) return fail(ModelLoadError::inconsistent(fmt::format("duplicate trigram {}", key)));
    // The context total is the sum over its trigrams: counts of 3 for "abc" and 2 for "abd" give 5
    // for "ab". This matches how the trainer counts contexts.
    const std::string_view context = contextAndAlphabet(entry->first, alphabet);
    if (const auto it = contexts.find(context); it != contexts.end()) {
      it->second += static_cast<double>(*count);
    } else {
      contexts.emplace(std::string(context), static_cast<double>(*count));
    }
  }

  // Keys made of word markers alone yield no characters, and the expected size is then 1, the same
  // minimum the trainer uses.
  const std::size_t expected = std::max<std::size_t>(alphabet.size(), 1);
  if (*alphabetSize != expected) {
    return fail(ModelLoadError::inconsistent(fmt::format("{}: header says {} characters, entries contain {}",
                                                         rawValue(*tag), *alphabetSize, alphabet.size())));
  }
  return std::pair{*tag,
                   NGramModel(std::move(trigrams), std::move(contexts), static_cast<double>(*alphabetSize), *tag)};
}

}  // namespace

std::string ModelLoadError::describe() const {
  switch (kind) {
    case Kind::unsupportedFormat: return fmt::format("unsupportedFormat(found: {}, supported: {})", found, supported);
    case Kind::truncated: return fmt::format("truncated({}, {})", asked, left);
    case Kind::inconsistent: return fmt::format("inconsistent(\"{}\")", message);
    case Kind::notAModelFile: return "notAModelFile";
    case Kind::untrained: return "untrained";
  }
  return "untrained";
}

Result<NGramModelSet, ModelLoadError> NGramModelSet::decode(std::string_view bytes) {
  return decode(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

Result<NGramModelSet, ModelLoadError> NGramModelSet::decode(std::span<const std::uint8_t> bytes) {
  Cursor cursor(bytes);
  auto head = cursor.read(4);
  if (!head) return fail(head.error());
  // The magic is compared before the version, so that a foreign file is reported as no model file
  // and not as an unsupported version.
  if (!std::equal(head->begin(), head->end(), magic.begin(), magic.end(),
                  [](std::uint8_t b, char m) { return b == static_cast<std::uint8_t>(m); })) {
    return fail(ModelLoadError::notAModelFile());
  }
  auto version = cursor.u32();
  if (!version) return fail(version.error());
  if (*version != formatVersion) return fail(ModelLoadError::unsupportedFormat(*version, formatVersion));
  auto languageCount = cursor.u32();
  if (!languageCount) return fail(languageCount.error());
  if (*languageCount == 0 || *languageCount > kMaxLanguages) {
    return fail(ModelLoadError::inconsistent(fmt::format("language count {}", *languageCount)));
  }

  NGramModelSet set;
  for (std::uint32_t i = 0; i < *languageCount; ++i) {
    auto block = decodeBlock(cursor);
    if (!block) return fail(block.error());
    auto& [tag, model] = *block;
    // Emplacing would silently keep the first model, so a second block for a language is refused
    // explicitly.
    if (set.models.contains(tag)) {
      return fail(ModelLoadError::inconsistent(fmt::format("{} appears twice", rawValue(tag))));
    }
    set.models.emplace(tag, std::move(model));
  }
  if (cursor.left() > 0) return fail(ModelLoadError::inconsistent(fmt::format("{} trailing bytes", cursor.left())));
  return set;
}

Result<NGramModelSet, ModelLoadError> NGramModelSet::load(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::filesystem::filesystem_error("cannot open the model file", path,
                                            std::error_code(errno ? errno : ENOENT, std::generic_category()));
  }
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    throw std::filesystem::filesystem_error("cannot read the model file", path,
                                            std::make_error_code(std::errc::io_error));
  }
  return decode(bytes);
}

Result<std::vector<std::uint8_t>, ModelLoadError> NGramModelSet::encoded() const {
  // Decoding refuses a file with no languages or a block with no trigrams, so neither is written.
  if (models.empty()) return fail(ModelLoadError::untrained());
  std::vector<std::uint8_t> out;
  out.insert(out.end(), magic.begin(), magic.end());
  putU32(out, formatVersion);
  putU32(out, static_cast<std::uint32_t>(models.size()));

  // Blocks in ascending order of the tag's raw value ("en", "ru", "uk").
  std::vector<std::pair<std::string_view, const NGramModel*>> blocks;
  for (const auto& [tag, model] : models) blocks.emplace_back(rawValue(tag), &model);
  std::sort(blocks.begin(), blocks.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

  for (const auto& [tag, model] : blocks) {
    if (model->trigrams().empty()) return fail(ModelLoadError::untrained());
    if (tag.size() > 4) return fail(ModelLoadError::inconsistent(fmt::format("language tag {} too long", tag)));
    out.insert(out.end(), tag.begin(), tag.end());
    out.insert(out.end(), 4 - tag.size(), 0);
    putU32(out, static_cast<std::uint32_t>(model->alphabetSize()));
    putU32(out, static_cast<std::uint32_t>(model->trigrams().size()));

    // The map's order is unspecified, so the entries are sorted by key bytes to make the output
    // repeatable. The views point at keys owned by the model.
    std::vector<std::pair<std::string_view, double>> entries(model->trigrams().begin(), model->trigrams().end());
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [key, count] : entries) {
      // The length is stored in one byte, so 255 bytes is the longest key.
      if (key.size() >= 256) return fail(ModelLoadError::inconsistent("trigram key too long"));
      // Written as a negated range so that NaN, which fails every comparison here, is refused too.
      // A fractional weight such as 0.5 fails because truncation gives 0, and larger counts would
      // not fit 32 bits.
      if (!(count >= 0 && count <= 4294967295.0 && std::trunc(count) == count)) {
        return fail(ModelLoadError::inconsistent(fmt::format("count {} is not a small integer", count)));
      }
      out.push_back(static_cast<std::uint8_t>(key.size()));
      out.insert(out.end(), key.begin(), key.end());
      putU32(out, static_cast<std::uint32_t>(count));
    }
  }
  return out;
}

Result<Ok, ModelLoadError> NGramModelSet::write(const std::filesystem::path& path) const {
  auto bytes = encoded();
  if (!bytes) return fail(bytes.error());

  // The temporary file sits beside the target, so the final rename stays within one directory. For
  // "m.bin" the template is ".m.bin.XXXXXX", and mkstemp replaces the X's in place, leaving the
  // real name for the later unlink or rename.
  std::string temp = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    throw std::filesystem::filesystem_error("cannot create a temporary model file", temp,
                                            std::error_code(errno, std::generic_category()));
  }
  auto failWith = [&](const char* what) {
    // The error is captured first, because close and unlink may overwrite errno.
    const std::error_code error(errno, std::generic_category());
    ::close(fd);
    ::unlink(temp.c_str());
    throw std::filesystem::filesystem_error(what, path, error);
  };
  const auto& data = *bytes;
  std::size_t written = 0;
  while (written < data.size()) {
    // One call may accept fewer bytes than asked, so the loop continues from the count written so
    // far.
    const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      failWith("cannot write the model file");
    }
    written += static_cast<std::size_t>(n);
  }
  // mkstemp creates the file accessible to its owner alone, so the mode is widened here. Syncing
  // before the rename keeps the final name from pointing at contents that have not been flushed.
  if (::fchmod(fd, 0644) != 0 || ::fsync(fd) != 0) failWith("cannot write the model file");
  // The shared failure handler would close the descriptor a second time, so this step cleans up by
  // itself.
  if (::close(fd) != 0) {
    const std::error_code error(errno, std::generic_category());
    ::unlink(temp.c_str());
    throw std::filesystem::filesystem_error("cannot write the model file", path, error);
  }
  // The rename replaces an existing file in one step, so a reader opening the path finds either
  // the old contents or the complete new ones.
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const std::error_code error(errno, std::generic_category());
    ::unlink(temp.c_str());
    throw std::filesystem::filesystem_error("cannot move the model file into place", path, error);
  }
  return Ok{};
}

namespace SHA256 {

std::string hexDigest(std::span<const std::uint8_t> bytes) { return crypto::hex(crypto::sha256(bytes)); }

std::string hexDigest(std::string_view bytes) { return hexDigest(crypto::bytesOf(bytes)); }

}  // namespace SHA256

}  // namespace morvelt::layout
