#pragma once
// Application identifiers that come from outside the program (desktop entries, window
// classes, the front application, the user's picks) before one becomes part of a file name
// or a look-up key: only letters, digits, ".", "_" and "-", never "..", at most 255 bytes.

#include <cstddef>
#include <string_view>

namespace morvelt::app {

class AppIdentifier {
 public:
  AppIdentifier() = delete;

  static constexpr std::size_t maximumLength = 255;

  [[nodiscard]] static bool isSafe(std::string_view id) noexcept;
};

}  // namespace morvelt::app
