#pragma once
// The two-column form of the settings panes: captions right-aligned in the left column, the
// controls beside them, an optional note under a control (shown or hidden by its pane) and
// rows that span both columns at the end. This is the form's arrangement, measured by the
// caller and drawn by the window: which grid row holds what, and the width notes wrap to.

#include <cstddef>
#include <map>
#include <set>
#include <vector>

namespace morvelt::app {

class SettingsGrid {
 public:
  SettingsGrid() = delete;

  static constexpr int rowSpacing = 8;
  static constexpr int columnSpacing = 10;
  // The width of the form that notes wrap to, captions and spacing included.
  static constexpr int formWidth = 440;

  struct Cell {
    enum class Kind { row, note, trailing };
    Kind kind = Kind::row;
    // The row a `row` or `note` belongs to; the position of a `trailing` view.
    std::size_t index = 0;
    friend bool operator==(const Cell&, const Cell&) = default;
  };

  struct Plan {
    // The grid's rows from top to bottom.
    std::vector<Cell> cells;
    // Row index to the grid row of its note; only notes that were placed.
    std::map<std::size_t, std::size_t> noteRows;
    // The width notes wrap to: the form width less the widest caption and the column spacing.
    int noteWidth = 0;
    friend bool operator==(const Plan&, const Plan&) = default;
  };

  // The arrangement of rows whose captions measure `captionWidths`, with notes under the rows
  // in `notes` (an index outside the rows places nothing) and `trailing` full-width rows.
  static Plan plan(const std::vector<int>& captionWidths, const std::set<std::ptrdiff_t>& notes, std::size_t trailing);
};

}  // namespace morvelt::app
