#include "MorveltApp/Core/Caret/CaretLocator.h"

#include <algorithm>
#include <array>

#include "Platform/Session/ChromiumApplications.h"
#include "Platform/Session/TerminalApplications.h"

namespace morvelt::app {
namespace {

// Failures of the character at the caret that say the element has no text geometry at all.
bool endsTextRungs(AXError error) noexcept {
  switch (error) {
    case AXError::parameterizedAttributeUnsupported:
    case AXError::apiDisabled:
    case AXError::notImplemented:
    case AXError::attributeUnsupported:
    case AXError::cannotComplete:
    case AXError::invalidUIElement: return true;
    default: return false;
  }
}

bool usable(const CaretRead<AXRect>& read) { return read && !read.value().isEmpty(); }

}  // namespace

CaretLocator::CaretLocator(CaretReading& reader, std::function<double()> primaryMaxY, const TerminalCheck* terminals)
    : reader_(reader), primaryMaxY_(std::move(primaryMaxY)), terminals_(terminals) {}

CaretLocator::Tier CaretLocator::tier(std::string_view bundleID) noexcept {
  // Text geometry only once their own accessibility switch is on, which the locator never turns on.
  if (ChromiumApplications::contains(bundleID)) return Tier::needsEnhancedFlag;
  // A terminal's "text" is a screen of cells.
  if (TerminalApplications::isTerminal(bundleID)) return Tier::unsupported;
  return Tier::native;
}

ScreenRect CaretLocator::converted(const AXRect& rect, double primaryMaxY) noexcept {
  return ScreenRect{rect.x, primaryMaxY - (rect.y + rect.height), rect.width, rect.height};
}

CaretAnchor CaretLocator::locate(std::int32_t pid, std::string_view bundleID, const ScreenRect& statusItemAnchor) {
  if (auto text = textRungs(pid, bundleID)) return *text;
  if (auto geometric = geometricRungs(pid)) return *geometric;
  if (lastMouseUp_)
    return CaretAnchor{ScreenRect{lastMouseUp_->x, lastMouseUp_->y, 0, 0}, CaretAnchor::Source::lastMouseUp};
  return CaretAnchor{statusItemAnchor, CaretAnchor::Source::statusItem};
}

std::optional<CaretAnchor> CaretLocator::textRungs(std::int32_t pid, std::string_view bundleID) {
  const Tier t = tier(bundleID);
  if (t == Tier::needsEnhancedFlag) return std::nullopt;
  // A terminal by its process's names or its screen's role, as the paste key and live correction
  // know it.
  if (t == Tier::unsupported || (terminals_ && terminals_->isTerminal(std::string(bundleID), pid))) {
    return cursorCell(pid);
  }
  const auto range = reader_.selectedRange(pid);
  if (!range) return std::nullopt;
  // With a selection the anchor is its start.
  const std::int64_t location = range.value().location;

  const auto ahead = reader_.boundsForRange(pid, location, 1);
  if (usable(ahead)) {
    return CaretAnchor{converted(ahead.value(), primaryMaxY_()), CaretAnchor::Source::boundsForRangeAhead};
  }
  if (!ahead && endsTextRungs(ahead.error())) return std::nullopt;

  if (location >= 1) {
    const auto behind = reader_.boundsForRange(pid, location - 1, 1);
    if (usable(behind)) {
      const AXRect& r = behind.value();
      const ScreenRect c = converted(r, primaryMaxY_());
      return CaretAnchor{ScreenRect{r.x + r.width, c.y, 0, r.height}, CaretAnchor::Source::boundsForRangeBehind};
    }
  }

  const auto line = reader_.lineBounds(pid);
  if (usable(line)) return CaretAnchor{converted(line.value(), primaryMaxY_()), CaretAnchor::Source::lineBounds};
  return std::nullopt;
}

std::optional<CaretAnchor> CaretLocator::cursorCell(std::int32_t pid) {
  // The cell at the caret, where the terminal tells it (VTE does): its screen's frame is the
  // whole window, under which the plate stood far below the line typed. No other text rung: the
  // line is the screen's whole row, and the cell before the caret may be on the row above.
  // Konsole tells its cell in the coordinates of its screen (column times width, row times
  // height from the screen's top left), not the desktop's: a cell outside the screen's frame that
  // fits in it once moved by the frame's origin is taken so. Any other cell outside the frame is
  // no place on the screen: the screen's frame then, as for a terminal that tells none.
  const auto range = reader_.selectedRange(pid);
  if (!range) return std::nullopt;
  const auto cell = reader_.boundsForRange(pid, range.value().location, 1);
  if (!usable(cell)) return std::nullopt;
  const auto screen = reader_.focusedElementFrame(pid);
  if (!usable(screen)) return std::nullopt;
  const AXRect& c = cell.value();
  const AXRect& f = screen.value();
  auto inside = [&f](const AXRect& r) {
    return r.x >= f.x && r.y >= f.y && r.x + r.width <= f.x + f.width && r.y + r.height <= f.y + f.height;
  };
  if (inside(c)) return CaretAnchor{converted(c, primaryMaxY_()), CaretAnchor::Source::boundsForRangeAhead};
  const AXRect moved{f.x + c.x, f.y + c.y, c.width, c.height};
  if (inside(moved)) return CaretAnchor{converted(moved, primaryMaxY_()), CaretAnchor::Source::boundsForRangeAhead};
  return CaretAnchor{converted(f, primaryMaxY_()), CaretAnchor::Source::elementFrame};
}

std::optional<CaretAnchor> CaretLocator::geometricRungs(std::int32_t pid) {
  const auto element = reader_.focusedElementFrame(pid);
  if (usable(element)) {
    return CaretAnchor{converted(element.value(), primaryMaxY_()), CaretAnchor::Source::elementFrame};
  }
  const auto window = reader_.focusedWindowFrame(pid);
  if (usable(window)) return CaretAnchor{converted(window.value(), primaryMaxY_()), CaretAnchor::Source::windowFrame};
  return std::nullopt;
}

}  // namespace morvelt::app
