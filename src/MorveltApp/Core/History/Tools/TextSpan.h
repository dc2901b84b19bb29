#pragma once
// A range of UTF-16 code units in a text shown by the panel's tools (a finding's mark, a row
// of a comparison): the units Qt's strings and text documents count in.

#include <cstddef>
#include <ostream>

namespace morvelt::app {

struct TextSpan {
  std::size_t location = 0;
  std::size_t length = 0;

  [[nodiscard]] std::size_t end() const noexcept { return location + length; }
  friend bool operator==(const TextSpan&, const TextSpan&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const TextSpan& span) {
  return os << "{" << span.location << ", " << span.length << "}";
}

}  // namespace morvelt::app
