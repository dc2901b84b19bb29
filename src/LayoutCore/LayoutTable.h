#pragma once
// One keyboard layout as a forward table (keystroke to text) and a reverse table
// (character to keystroke).

#include <cstdint>
#include <memory>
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

// The tables are immutable once built and shared between copies, so a LayoutTable is cheap
// to copy into readings, corrections and snapshots.
class LayoutTable {
 public:
  using ForwardMap = std::unordered_map<std::uint32_t, std::string>;
  using ReverseMap = std::unordered_map<std::string, KeyStroke, StringHash, std::equal_to<>>;

  LayoutTable() = default;
  LayoutTable(std::string sourceID, std::uint32_t keyboardType, ForwardMap forward, ReverseMap reverse);

  [[nodiscard]] const std::string& sourceID() const noexcept { return data_->sourceID; }
  [[nodiscard]] std::uint32_t keyboardType() const noexcept { return data_->keyboardType; }
  [[nodiscard]] const ForwardMap& forward() const noexcept { return data_->forward; }
  [[nodiscard]] const ReverseMap& reverseMap() const noexcept { return data_->reverse; }

  // What the keystroke types, or nothing when the table has no entry.
  [[nodiscard]] std::optional<std::string_view> character(KeyStroke stroke) const noexcept;
  // Which keystroke types this one character, or nothing.
  [[nodiscard]] std::optional<KeyStroke> stroke(std::string_view character) const noexcept;

  // "LayoutTable(<sourceID>, kbd <type>, <n> keys)".
  [[nodiscard]] std::string description() const;

  friend bool operator==(const LayoutTable& a, const LayoutTable& b) {
    if (a.data_ == b.data_) return true;
    const Data& x = *a.data_;
    const Data& y = *b.data_;
    return x.sourceID == y.sourceID && x.keyboardType == y.keyboardType && x.forward == y.forward &&
           x.reverse == y.reverse;
  }
  friend std::ostream& operator<<(std::ostream& os, const LayoutTable& t) { return os << t.description(); }

 private:
  struct Data {
    std::string sourceID;
    std::uint32_t keyboardType = 0;
    ForwardMap forward;
    ReverseMap reverse;
    // Direct index for key codes below 128 and modifier states 0..7 into fastText
    // (-1 for no entry), so the hot path needs no hashing.
    std::vector<std::int16_t> fastIndex;
    std::vector<std::string> fastText;
  };
  static const std::shared_ptr<const Data>& empty();
  static void buildFastPath(Data& data);

  std::shared_ptr<const Data> data_ = empty();
};

}  // namespace morvelt::layout
