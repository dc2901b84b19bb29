#pragma once
// A text fixed at build time: an event name, a field key or a reason word. Its constructor runs
// at compile time, so a text computed at run time cannot become one; only these are ever written
// into a record unchanged.

#include <string_view>

namespace morvelt::app {

class LogLiteral {
 public:
  consteval LogLiteral(const char* text) : text_(text) {}  // NOLINT: implicit by design

  [[nodiscard]] constexpr std::string_view view() const noexcept { return text_; }

 private:
  std::string_view text_;
};

}  // namespace morvelt::app
