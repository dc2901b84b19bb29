#pragma once
// Application ids as the desktop gives them (desktop ids, window classes and instances) name one
// application in any case: a password manager's window comes as "KeePassXC", "keepassxc" and
// "Keepassxc", a terminal's as "xterm" and "XTerm". The clipboard's deny list, the application
// profiles and the terminals compare them so: ASCII letters without case, everything else as it
// is.

#include <cstddef>
#include <string_view>

namespace morvelt {

struct ApplicationIDs {
  [[nodiscard]] static constexpr char folded(char c) noexcept {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  // Whether two ids name the same application.
  [[nodiscard]] static constexpr bool same(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (folded(a[i]) != folded(b[i])) return false;
    }
    return true;
  }
  // The order of a set or map of ids in which ids of one application are one key.
  struct Less {
    using is_transparent = void;
    [[nodiscard]] constexpr bool operator()(std::string_view a, std::string_view b) const noexcept {
      const std::size_t n = a.size() < b.size() ? a.size() : b.size();
      for (std::size_t i = 0; i < n; ++i) {
        const char x = folded(a[i]);
        const char y = folded(b[i]);
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
      }
      return a.size() < b.size();
    }
  };
};

}  // namespace morvelt
