#include "LayoutCore/KeyLayoutDecoder.h"

#include "Platform/Unicode.h"

namespace morvelt::layout::KeyLayoutDecoder {

LayoutTable build(std::string sourceID, std::uint32_t keyboardType, const Translate& translate) {
  LayoutTable::ForwardMap forward;
  forward.reserve(keyCodes.size() * forwardStates.size());
  for (const std::uint16_t code : keyCodes) {
    for (const std::uint8_t state : forwardStates) {
      std::optional<std::string> text = translate(code, state);
      if (text && !text->empty()) forward.emplace(KeyStroke{code, state}.lookupKey(), std::move(*text));
    }
  }

  LayoutTable::ReverseMap reverse;
  reverse.reserve(keyCodes.size() * reverseStates.size());
  for (const std::uint8_t state : reverseStates) {
    for (const std::uint16_t code : keyCodes) {
      const KeyStroke stroke{code, state};
      const auto it = forward.find(stroke.lookupKey());
      if (it == forward.end() || unicode::graphemeCount(it->second) != 1) continue;
      reverse.try_emplace(it->second, stroke);
    }
  }
  return LayoutTable(std::move(sourceID), keyboardType, std::move(forward), std::move(reverse));
}

}  // namespace morvelt::layout::KeyLayoutDecoder
