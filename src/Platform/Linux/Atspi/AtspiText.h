#pragma once
// Requests of the AT-SPI Text and Component interfaces that several readers share (internal
// to the Linux accessibility classes): the selection or caret, a stretch of text, the screen
// extents of characters, of a line and of an object. Offsets are the toolkit's own; every
// request stops at the deadline (uptime nanoseconds), a time-out reading as cannotComplete.

#include <cstdint>
#include <string>
#include <utility>

#include "Platform/Accessibility/CaretReading.h"
#include "Platform/Linux/Atspi/AtspiBus.h"

namespace morvelt::atspi::AtspiText {

// The first selection, or the caret as an empty one (start, end).
AXResult<std::pair<std::int32_t, std::int32_t>> selection(AtspiBus& bus, const AtspiObject& object,
                                                          std::uint64_t deadlineNS);
// The caret offset.
AXResult<std::int32_t> caretOffset(AtspiBus& bus, const AtspiObject& object, std::uint64_t deadlineNS);
// The text between two offsets.
AXResult<std::string> text(AtspiBus& bus, const AtspiObject& object, std::int32_t start, std::int32_t end,
                           std::uint64_t deadlineNS);
// Where a rectangle is counted from: the screen's top left, or the top left of the element's
// window (GTK 4 knows no other: it refuses the screen for text and gives its window's
// coordinates for the screen's for objects).
enum class Coordinates { screen, window };

// The rectangle of the characters between two offsets (one character: its own extents).
AXResult<AXRect> rangeExtents(AtspiBus& bus, const AtspiObject& object, std::int32_t start, std::int32_t end,
                              std::uint64_t deadlineNS, Coordinates coordinates = Coordinates::screen);
// The offsets (start, end) of the line that holds an offset.
AXResult<std::pair<std::int32_t, std::int32_t>> lineAt(AtspiBus& bus, const AtspiObject& object, std::int32_t offset,
                                                       std::uint64_t deadlineNS);
// The rectangle of an object (Component interface).
AXResult<AXRect> extents(AtspiBus& bus, const AtspiObject& object, std::uint64_t deadlineNS,
                         Coordinates coordinates = Coordinates::screen);

}  // namespace morvelt::atspi::AtspiText
