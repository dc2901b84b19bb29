#pragma once
// A caret reader that answers from a script, for tests of the caret locator and console modes:
// each operation gives the result set for it (the bounds of a range by its location), or
// cannotComplete when none was set, and every call is recorded.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Accessibility/CaretReading.h"

namespace morvelt {

class InMemoryCaretReader final : public CaretReading {
 public:
  CaretRead<CaretRange> selectedRange(std::int32_t pid) override;
  CaretRead<AXRect> boundsForRange(std::int32_t pid, std::int64_t location, std::int64_t length) override;
  CaretRead<AXRect> lineBounds(std::int32_t pid) override;
  CaretRead<AXRect> focusedElementFrame(std::int32_t pid) override;
  CaretRead<AXRect> focusedWindowFrame(std::int32_t pid) override;

  // The script.
  std::optional<CaretRead<CaretRange>> range;
  std::map<std::int64_t, CaretRead<AXRect>> bounds;  // by location
  void setBounds(std::int64_t location, CaretRead<AXRect> read) { bounds.insert_or_assign(location, std::move(read)); }
  std::optional<CaretRead<AXRect>> line;
  std::optional<CaretRead<AXRect>> element;
  std::optional<CaretRead<AXRect>> window;

  // Each call as "selectedRange", "boundsForRange 4 1", "lineBounds", "focusedElementFrame",
  // "focusedWindowFrame", in order.
  std::vector<std::string> calls;
  // The process of the last call.
  std::int32_t lastPID = 0;
};

}  // namespace morvelt
