/*
 * Converts caret sources from raw numbers and into names, and prints anchors through the source's
 * own stream operator, which relies on rawName.
 */
#include "MorveltApp/Core/Caret/CaretAnchor.h"

namespace morvelt::app {

std::optional<CaretAnchor::Source> CaretAnchor::sourceFromRaw(std::int64_t raw) noexcept {
  // The bounds are the first and last enumerators, so a new source must widen them. Checking
  // before the cast matters: 256 would narrow to 0 and pass as boundsForRangeAhead.
  if (raw < 0 || raw > 6) return std::nullopt;
  return static_cast<Source>(raw);
}

std::string_view rawName(CaretAnchor::Source source) noexcept {
  switch (source) {
    case CaretAnchor::Source::boundsForRangeAhead: return "boundsForRangeAhead";
    case CaretAnchor::Source::boundsForRangeBehind: return "boundsForRangeBehind";
    case CaretAnchor::Source::lineBounds: return "lineBounds";
    case CaretAnchor::Source::elementFrame: return "elementFrame";
    case CaretAnchor::Source::windowFrame: return "windowFrame";
    case CaretAnchor::Source::lastMouseUp: return "lastMouseUp";
    case CaretAnchor::Source::statusItem: return "statusItem";
  }
  // Reached only by a value that matches no enumerator.
  return "statusItem";
}

std::ostream& operator<<(std::ostream& os, CaretAnchor::Source source) { return os << rawName(source); }

std::ostream& operator<<(std::ostream& os, const CaretAnchor& anchor) {
  return os << anchor.source << " (" << anchor.rect.x << ", " << anchor.rect.y << ", " << anchor.rect.width << ", "
            << anchor.rect.height << ")";
}

}  // namespace morvelt::app
