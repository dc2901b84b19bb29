#include "MorveltApp/Console/MessageCatalog.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>

namespace morvelt::console {
namespace {

constexpr std::uint32_t kMagic = 0x950412de;
constexpr std::uint32_t kSwappedMagic = 0xde120495;

class Reader {
 public:
  Reader(std::string_view bytes, bool swapped) : bytes_(bytes), swapped_(swapped) {}

  [[nodiscard]] std::optional<std::uint32_t> word(std::size_t offset) const {
    if (offset > bytes_.size() || bytes_.size() - offset < 4) return std::nullopt;
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const auto byte = static_cast<std::uint8_t>(bytes_[offset + static_cast<std::size_t>(swapped_ ? i : 3 - i)]);
      value = (value << 8) | byte;
    }
    return value;
  }

  // The string of a table's n-th descriptor (length, then offset), which must be NUL-ended.
  [[nodiscard]] std::optional<std::string_view> string(std::uint32_t table, std::uint32_t n) const {
    const std::size_t at = static_cast<std::size_t>(table) + static_cast<std::size_t>(n) * 8;
    const auto length = word(at);
    const auto offset = word(at + 4);
    if (!length || !offset) return std::nullopt;
    const std::size_t start = *offset;
    const std::size_t size = *length;
    if (start > bytes_.size() || bytes_.size() - start <= size || bytes_[start + size] != '\0') return std::nullopt;
    return bytes_.substr(start, size);
  }

 private:
  std::string_view bytes_;
  bool swapped_;
};

std::vector<std::string_view> splitAtNul(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t from = 0;
  for (;;) {
    const std::size_t nul = text.find('\0', from);
    parts.push_back(text.substr(from, nul == std::string_view::npos ? std::string_view::npos : nul - from));
    if (nul == std::string_view::npos) return parts;
    from = nul + 1;
  }
}

}  // namespace

Result<MessageCatalog, std::string> MessageCatalog::read(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return fail("cannot open " + file.string());
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) return fail("cannot read " + file.string());
  return decode(bytes.str());
}

Result<MessageCatalog, std::string> MessageCatalog::decode(std::string_view bytes) {
  const auto magic = Reader(bytes, false).word(0);
  if (!magic || (*magic != kMagic && *magic != kSwappedMagic)) return fail(std::string("not a message catalog"));
  const Reader reader(bytes, *magic == kSwappedMagic);
  const auto revision = reader.word(4);
  const auto count = reader.word(8);
  const auto originals = reader.word(12);
  const auto translations = reader.word(16);
  if (!revision || !count || !originals || !translations) return fail(std::string("truncated message catalog"));
  if ((*revision >> 16) > 1) return fail("unknown catalog revision " + std::to_string(*revision >> 16));

  MessageCatalog catalog;
  for (std::uint32_t n = 0; n < *count; ++n) {
    const auto original = reader.string(*originals, n);
    const auto translation = reader.string(*translations, n);
    if (!original || !translation) return fail("damaged message " + std::to_string(n));
    if (original->empty()) continue;  // the header
    const auto ids = splitAtNul(*original);
    Message message;
    if (ids.size() > 1) message.plural = std::string(ids[1]);
    for (const auto form : splitAtNul(*translation)) message.forms.emplace_back(form);
    catalog.messages_.emplace(std::string(ids[0]), std::move(message));
  }
  return catalog;
}

}  // namespace morvelt::console
