#pragma once
// A 128-bit universally unique identifier and its 36-character text form.

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace morvelt {

struct Uuid {
  std::array<std::uint8_t, 16> bytes{};

  // A new random identifier (version 4, RFC 9562 variant).
  static Uuid random();
  // "8-4-4-4-12" hexadecimal digits with hyphens, in either letter case; nothing otherwise.
  static std::optional<Uuid> parse(std::string_view text) noexcept;

  // The text form with upper-case or lower-case hexadecimal digits.
  [[nodiscard]] std::string uppercased() const;
  [[nodiscard]] std::string lowercased() const;

  friend auto operator<=>(const Uuid&, const Uuid&) = default;
};

}  // namespace morvelt

template <>
struct std::hash<morvelt::Uuid> {
  std::size_t operator()(const morvelt::Uuid& id) const noexcept;
};
