#pragma once
// One keyboard layout as a forward table (keystroke to text) and a reverse table
// (character to keystroke).

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "LayoutCore/KeyStroke.h"

namespace morvelt::layout {

struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

class LayoutTable {
 public:
  using ForwardMap = std::unordered_map<std::uint32_t, std::string>;
  using ReverseMap = std::unordered_map<std::string, KeyStroke, StringHash, std::equal_to<>>;

  LayoutTable() = default;
  LayoutTable(std::string sourceID, std::uint32_t keyboardType, ForwardMap forward, ReverseMap reverse);

  [[nodiscard]] const std::string& sourceID() const noexcept { return sourceID_; }
  [[nodiscard]] std::uint32_t keyboardType() const noexcept { return keyboardType_; }
  [[nodiscard]] const ForwardMap& forward() const noexcept { return forward_; }
  [[nodiscard]] const ReverseMap& reverseMap() const noexcept { return reverse_; }

  // What the keystroke types, or nothing when the table has no entry.
  [[nodiscard]] std::optional<std::string_view> character(KeyStroke stroke) const noexcept;
  // Which keystroke types this one character, or nothing.
  [[nodiscard]] std::optional<KeyStroke> stroke(std::string_view character) const noexcept;

  // "LayoutTable(<sourceID>, kbd <type>, <n> keys)".
  [[nodiscard]] std::string description() const;

  friend bool operator==(const LayoutTable& a, const LayoutTable& b) {
    return a.sourceID_ == b.sourceID_ && a.keyboardType_ == b.keyboardType_ && a.forward_ == b.forward_ &&
           a.reverse_ == b.reverse_;
  }
  friend std::ostream& operator<<(std::ostream& os, const LayoutTable& t) { return os << t.description(); }

 private:
  void buildFastPath();

  std::string sourceID_;
  std::uint32_t keyboardType_ = 0;
  ForwardMap forward_;
  ReverseMap reverse_;
  // Direct index for key codes below 128 and modifier states 0..7 into fastText_
  // (-1 for no entry), so the hot path needs no hashing.
  std::vector<std::int16_t> fastIndex_;
  std::vector<std::string> fastText_;
};

}  // namespace morvelt::layout
