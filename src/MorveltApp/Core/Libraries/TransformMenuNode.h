#pragma once
// One element of the transform menu's tree.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <variant>
#include <vector>

#include "MorveltApp/Core/Libraries/TransformOption.h"

namespace morvelt::app {

struct TransformMenuNode {
  struct Header {
    std::string title;
    friend bool operator==(const Header&, const Header&) = default;
  };
  struct Submenu {
    std::string title;
    std::vector<TransformOption> entries;
    friend bool operator==(const Submenu&, const Submenu&) = default;
  };
  struct Separator {
    friend bool operator==(const Separator&, const Separator&) = default;
  };
  enum class Kind : std::uint8_t { option, header, submenu, separator };

  std::variant<TransformOption, Header, Submenu, Separator> payload;

  static TransformMenuNode option(TransformOption option) { return {std::move(option)}; }
  static TransformMenuNode header(std::string title) { return {Header{std::move(title)}}; }
  static TransformMenuNode submenu(std::string title, std::vector<TransformOption> entries) {
    return {Submenu{std::move(title), std::move(entries)}};
  }
  static TransformMenuNode separator() { return {Separator{}}; }

  [[nodiscard]] Kind kind() const noexcept { return static_cast<Kind>(payload.index()); }

  friend bool operator==(const TransformMenuNode&, const TransformMenuNode&) = default;
};

void PrintTo(const TransformMenuNode& node, std::ostream* out);

}  // namespace morvelt::app
