#pragma once
// Where the caret of another application's focused text is on the screen, as a rectangle in
// bottom-left screen coordinates, with the source that produced it: the lower the source, the
// more precise. The heads-up display and the transform menu are placed against it.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string_view>

#include "Platform/Base/ScreenRect.h"

namespace morvelt::app {

struct CaretAnchor {
  enum class Source : std::uint8_t {
    boundsForRangeAhead = 0,   // the character at the caret
    boundsForRangeBehind = 1,  // a zero-width line at the right edge of the character before it
    lineBounds = 2,            // the caret's whole line
    elementFrame = 3,          // the focused element
    windowFrame = 4,           // the focused window
    lastMouseUp = 5,           // the recorded mouse-up point
    statusItem = 6,            // the status item anchor the caller passed
  };
  static constexpr Source allSources[] = {
      Source::boundsForRangeAhead, Source::boundsForRangeBehind, Source::lineBounds, Source::elementFrame,
      Source::windowFrame,         Source::lastMouseUp,          Source::statusItem};

  ScreenRect rect;
  Source source = Source::statusItem;

  // The three text sources.
  [[nodiscard]] bool isPrecise() const noexcept { return static_cast<std::uint8_t>(source) < 3; }
  // A source from its raw value 0 to 6.
  [[nodiscard]] static std::optional<Source> sourceFromRaw(std::int64_t raw) noexcept;
  friend bool operator==(const CaretAnchor&, const CaretAnchor&) = default;
};

// Sources compare by precision: a lower value is more precise.
[[nodiscard]] constexpr auto operator<=>(CaretAnchor::Source a, CaretAnchor::Source b) noexcept {
  return static_cast<std::uint8_t>(a) <=> static_cast<std::uint8_t>(b);
}

[[nodiscard]] std::string_view rawName(CaretAnchor::Source source) noexcept;
std::ostream& operator<<(std::ostream& os, CaretAnchor::Source source);
std::ostream& operator<<(std::ostream& os, const CaretAnchor& anchor);

}  // namespace morvelt::app
