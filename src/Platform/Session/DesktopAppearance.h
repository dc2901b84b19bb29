#pragma once
// What the desktop says about how the interface should look: a dark colour scheme, high
// contrast, reduced animation, reduced transparency, and whether a screen reader runs. A value
// the desktop does not state is empty; whoever shows windows fills it (from the toolkit's
// palette, or whether a compositor runs).

#include <optional>

namespace morvelt {

struct DesktopAppearance {
  std::optional<bool> dark;
  std::optional<bool> highContrast;
  std::optional<bool> reduceMotion;
  std::optional<bool> reduceTransparency;
  bool screenReader = false;
  friend bool operator==(const DesktopAppearance&, const DesktopAppearance&) = default;
};

}  // namespace morvelt
