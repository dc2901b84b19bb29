/*
 * Builds a layout's tables once, then answers lookups in both directions from them. Keystrokes
 * with small codes go through a flat index filled during construction, the rest through the
 * forward map; characters go through the reverse map. Returned views point into the shared data
 * and last only while some table holds it.
 */
#include "LayoutCore/LayoutTable.h"

#include <fmt/format.h>

namespace morvelt::layout {
namespace {
constexpr std::uint32_t kFastKeyCodes = 128;
constexpr std::uint32_t kFastStates = 8;
}  // namespace

LayoutTable::LayoutTable(std::string sourceID, std::uint32_t keyboardType, ForwardMap forward, ReverseMap reverse) {
  auto data = std::make_shared<Data>();
  data->sourceID = std::move(sourceID);
  data->keyboardType = keyboardType;
  data->forward = std::move(forward);
  data->reverse = std::move(reverse);
  buildFastPath(*data);
  data_ = std::move(data);
}

const std::shared_ptr<const LayoutTable::Data>& LayoutTable::empty() {
  static const std::shared_ptr<const Data> none = std::make_shared<const Data>();
  return none;
}

void LayoutTable::buildFastPath(Data& data) {
  data.fastIndex.assign(kFastKeyCodes * kFastStates, -1);
  data.fastText.clear();
  for (const auto& [key, text] : data.forward) {
    // The map key holds the modifier state in its low 8 bits and the key code above them: 0x302 is
    // code 3, state 2, indexed at 3 * 8 + 2 = 26.
    const std::uint32_t code = key >> 8;
    const std::uint32_t state = key & 0xFF;
    if (code < kFastKeyCodes && state < kFastStates) {
      data.fastIndex[code * kFastStates + state] = static_cast<std::int16_t>(data.fastText.size());
      data.fastText.push_back(text);
    }
  }
}

std::optional<std::string_view> LayoutTable::character(KeyStroke stroke) const noexcept {
  const Data& d = *data_;
  // A default-constructed table has an empty index, so it must fall through to the map.
  if (stroke.keyCode < kFastKeyCodes && stroke.modState < kFastStates && !d.fastIndex.empty()) {
    const std::int16_t i = d.fastIndex[stroke.keyCode * kFastStates + stroke.modState];
    // A miss here is final, since every forward entry in this range was indexed.
    if (i < 0) return std::nullopt;
    return std::string_view(d.fastText[static_cast<std::size_t>(i)]);
  }
  const auto it = d.forward.find(stroke.lookupKey());
  if (it == d.forward.end()) return std::nullopt;
  return std::string_view(it->second);
}

std::optional<KeyStroke> LayoutTable::stroke(std::string_view character) const noexcept {
  const auto it = data_->reverse.find(character);
  if (it == data_->reverse.end()) return std::nullopt;
  return it->second;
}

std::string LayoutTable::description() const {
  return fmt::format("LayoutTable({}, kbd {}, {} keys)", data_->sourceID, data_->keyboardType, data_->forward.size());
}

}  // namespace morvelt::layout
