#pragma once
// Finds the caret of another application's focused text on the screen. It walks a fixed
// ladder from the most to the least precise source and always answers, tagged with the source:
// the character at the caret, the one before it, the caret's line (the text rungs, skipped for
// applications whose text geometry cannot be trusted), the focused element, the focused window,
// the last recorded mouse-up point, and finally the status item's rectangle the caller passes.
// A terminal (by its name, or by its screen's accessible role: `TerminalCheck`) has one text rung:
// the cell at its caret, where it tells it (its "text" is a screen of cells, never read).
// Rectangles read through Accessibility (top-left origin) are converted to bottom-left screen
// coordinates against the primary screen's top edge. Main thread; every read is bounded by the
// reader's time-out.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "MorveltApp/Core/Caret/CaretAnchor.h"
#include "Platform/Accessibility/CaretReading.h"
#include "Platform/Accessibility/TerminalCheck.h"
#include "Platform/Base/ScreenPoint.h"

namespace morvelt::app {

class CaretLocator {
 public:
  // How far an application's text geometry can be trusted.
  enum class Tier : std::uint8_t { native, needsEnhancedFlag, unsupported };

  // `primaryMaxY` gives the top edge of the primary screen (0 without a screen), asked afresh at
  // every conversion. `terminals` (which must outlive the locator) tells a terminal beyond the
  // names `tier` knows; without it only those names do.
  CaretLocator(CaretReading& reader, std::function<double()> primaryMaxY, const TerminalCheck* terminals = nullptr);

  // The caret of the application with this process and id; never fails.
  [[nodiscard]] CaretAnchor locate(std::int32_t pid, std::string_view bundleID, const ScreenRect& statusItemAnchor);
  // Remembers a mouse-up point (screen coordinates) for the rung before the status item.
  void recordMouseUp(ScreenPoint point) { lastMouseUp_ = point; }

  // The tier of an application id: the ids that need the enhanced flag exactly as listed
  // (case-sensitive), a terminal by any of its names in any case (`TerminalApplications`, as the
  // paste key and live correction know it) unsupported, anything else native.
  [[nodiscard]] static Tier tier(std::string_view bundleID) noexcept;
  // A rectangle read through Accessibility in bottom-left screen coordinates.
  [[nodiscard]] static ScreenRect converted(const AXRect& rect, double primaryMaxY) noexcept;

 private:
  std::optional<CaretAnchor> textRungs(std::int32_t pid, std::string_view bundleID);
  std::optional<CaretAnchor> cursorCell(std::int32_t pid);
  std::optional<CaretAnchor> geometricRungs(std::int32_t pid);

  CaretReading& reader_;
  std::function<double()> primaryMaxY_;
  const TerminalCheck* terminals_;
  std::optional<ScreenPoint> lastMouseUp_;
};

}  // namespace morvelt::app
