/*
 * Turns a layout's key translation into lookup tables, and into bytes and back. Both directions
 * meet in build: decode parses the bytes into a map and then passes build a lookup in that map, so
 * a decoded table follows the same rules as one built from a live translation. Entries are checked
 * one by one, and the first bad one ends decoding with its failure kind.
 */
#include "LayoutCore/KeyLayoutDecoder.h"

#include <map>

#include "Platform/Base/Localization.h"
#include "Platform/Base/Unicode.h"

namespace morvelt::layout::KeyLayoutDecoder {
namespace {

constexpr std::array<std::uint8_t, 5> kHeader{'M', 'V', 'K', 'L', 1};

}  // namespace

LayoutTable build(std::string sourceID, std::uint32_t keyboardType, const Translate& translate) {
  LayoutTable::ForwardMap forward;
  forward.reserve(keyCodes.size() * forwardStates.size());
  for (const std::uint16_t code : keyCodes) {
    for (const std::uint8_t state : forwardStates) {
      std::optional<std::string> text = translate(code, state);
      // Keys that type nothing get no entry, so a failed lookup is the only form "no text" takes
      // in the forward table.
      if (text && !text->empty()) forward.emplace(KeyStroke{code, state}.lookupKey(), std::move(*text));
    }
  }

  LayoutTable::ReverseMap reverse;
  reverse.reserve(keyCodes.size() * reverseStates.size());
  // The nesting sets the priority, outermost first, because try_emplace keeps the first stroke
  // stored for a character. If key 43 types a character with shift and key 10 types it without,
  // the first pass stores key 43 with state 2, and key 10 comes too late in the second.
  for (const bool onIsoKey : {false, true}) {
    for (const std::uint8_t state : reverseStates) {
      for (const std::uint16_t code : keyCodes) {
        if ((code == isoKeyCode) != onIsoKey) continue;
        const KeyStroke stroke{code, state};
        const auto it = forward.find(stroke.lookupKey());
        if (it == forward.end() || unicode::graphemeCount(it->second) != 1) continue;
        reverse.try_emplace(it->second, stroke);
      }
    }
  }
  return LayoutTable(std::move(sourceID), keyboardType, std::move(forward), std::move(reverse));
}

std::vector<std::uint8_t> encode(const Translate& translate) {
  std::vector<std::uint8_t> data(kHeader.begin(), kHeader.end());
  for (const std::uint16_t code : keyCodes) {
    for (const std::uint8_t state : forwardStates) {
      const std::optional<std::string> text = translate(code, state);
      // A text longer than a length byte can say is not something a key types; leave it out.
      if (!text || text->empty() || text->size() > 0xFF) continue;
      // Low byte first, matching the shift in decode. Key 50 in state 2 typing "~" appends 50, 0,
      // 2, 1, 126.
      data.push_back(static_cast<std::uint8_t>(code & 0xFF));
      data.push_back(static_cast<std::uint8_t>(code >> 8));
      data.push_back(state);
      data.push_back(static_cast<std::uint8_t>(text->size()));
      data.insert(data.end(), text->begin(), text->end());
    }
  }
  return data;
}

std::vector<std::uint8_t> encode(const LayoutTable& table) {
  return encode([&](std::uint16_t code, std::uint8_t state) -> std::optional<std::string> {
    const auto text = table.character(KeyStroke{code, state});
    if (!text) return std::nullopt;
    return std::string(*text);
  });
}

std::string DecodeFailure::describe() const {
  constexpr const char* domain = "Morvelt_LayoutCore";
  switch (kind) {
    case Kind::notKeyLayoutData: return l10n::localized(domain, "the data is not key-layout data");
    case Kind::truncated: return l10n::localized(domain, "the key-layout data is cut short");
    case Kind::badText: return l10n::localized(domain, "the key-layout data holds a text that is not UTF-8");
    case Kind::repeatedKey: return l10n::localized(domain, "the key-layout data names one key twice");
  }
  // Reached only when kind holds a value outside its enumerators.
  return l10n::localized(domain, "the key-layout data is unreadable");
}

Result<LayoutTable, DecodeFailure> decode(std::span<const std::uint8_t> data, std::string sourceID,
                                          std::uint32_t keyboardType) {
  // The size is tested first so that std::equal never reads past the end of short data. A header
  // with no entries after it is accepted and gives empty tables.
  if (data.size() < kHeader.size() || !std::equal(kHeader.begin(), kHeader.end(), data.begin())) {
    return fail(DecodeFailure{DecodeFailure::Kind::notKeyLayoutData});
  }
  std::map<std::uint32_t, std::string> texts;
  std::size_t pos = kHeader.size();
  while (pos < data.size()) {
    // pos never exceeds the size here, so the subtraction cannot wrap. Four bytes are the fixed
    // part of an entry; one to three left over mean a cut entry.
    if (data.size() - pos < 4) return fail(DecodeFailure{DecodeFailure::Kind::truncated});
    const auto code = static_cast<std::uint16_t>(data[pos] | (data[pos + 1] << 8));
    const std::uint8_t state = data[pos + 2];
    const std::size_t length = data[pos + 3];
    pos += 4;
    if (data.size() - pos < length) return fail(DecodeFailure{DecodeFailure::Kind::truncated});
    std::string text(reinterpret_cast<const char*>(data.data() + pos), length);
    pos += length;
    if (text.empty() || !unicode::isValidUtf8(text)) return fail(DecodeFailure{DecodeFailure::Kind::badText});
    // Key and state share one number, so key 50 in state 2 becomes 50 * 256 + 2 = 12802, and a
    // second entry with that number is refused rather than overriding the first.
    if (!texts.emplace(KeyStroke{code, state}.lookupKey(), std::move(text)).second) {
      return fail(DecodeFailure{DecodeFailure::Kind::repeatedKey});
    }
  }
  return build(std::move(sourceID), keyboardType,
               [&](std::uint16_t code, std::uint8_t state) -> std::optional<std::string> {
                 const auto it = texts.find(KeyStroke{code, state}.lookupKey());
                 if (it == texts.end()) return std::nullopt;
                 return it->second;
               });
}

}  // namespace morvelt::layout::KeyLayoutDecoder
