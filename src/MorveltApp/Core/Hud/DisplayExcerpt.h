#pragma once
// A user's text as a status line or a heads-up display quotes it: each line feed shown as "⏎",
// and a text of more than 28 characters cut to its first 28 followed by "…".

#include <string>
#include <string_view>

namespace morvelt::app {

struct DisplayExcerpt {
  static constexpr std::size_t limit = 28;
  [[nodiscard]] static std::string of(std::string_view text);
};

}  // namespace morvelt::app
