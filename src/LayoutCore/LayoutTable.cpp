#include "LayoutCore/LayoutTable.h"

#include <fmt/format.h>

namespace morvelt::layout {
namespace {
constexpr std::uint32_t kFastKeyCodes = 128;
constexpr std::uint32_t kFastStates = 8;
}  // namespace

LayoutTable::LayoutTable(std::string sourceID, std::uint32_t keyboardType, ForwardMap forward, ReverseMap reverse)
    : sourceID_(std::move(sourceID)),
      keyboardType_(keyboardType),
      forward_(std::move(forward)),
      reverse_(std::move(reverse)) {
  buildFastPath();
}

void LayoutTable::buildFastPath() {
  fastIndex_.assign(kFastKeyCodes * kFastStates, -1);
  fastText_.clear();
  for (const auto& [key, text] : forward_) {
    const std::uint32_t code = key >> 8;
    const std::uint32_t state = key & 0xFF;
    if (code < kFastKeyCodes && state < kFastStates) {
      fastIndex_[code * kFastStates + state] = static_cast<std::int16_t>(fastText_.size());
      fastText_.push_back(text);
    }
  }
}

std::optional<std::string_view> LayoutTable::character(KeyStroke stroke) const noexcept {
  if (stroke.keyCode < kFastKeyCodes && stroke.modState < kFastStates && !fastIndex_.empty()) {
    const std::int16_t i = fastIndex_[stroke.keyCode * kFastStates + stroke.modState];
    if (i < 0) return std::nullopt;
    return std::string_view(fastText_[static_cast<std::size_t>(i)]);
  }
  const auto it = forward_.find(stroke.lookupKey());
  if (it == forward_.end()) return std::nullopt;
  return std::string_view(it->second);
}

std::optional<KeyStroke> LayoutTable::stroke(std::string_view character) const noexcept {
  const auto it = reverse_.find(character);
  if (it == reverse_.end()) return std::nullopt;
  return it->second;
}

std::string LayoutTable::description() const {
  return fmt::format("LayoutTable({}, kbd {}, {} keys)", sourceID_, keyboardType_, forward_.size());
}

}  // namespace morvelt::layout
