#include "MorveltApp/Core/Preferences/SettingsGrid.h"

#include <algorithm>

namespace morvelt::app {

SettingsGrid::Plan SettingsGrid::plan(const std::vector<int>& captionWidths, const std::set<std::ptrdiff_t>& notes,
                                      std::size_t trailing) {
  Plan plan;
  const int widest = captionWidths.empty() ? 0
                                           : std::max(0, *std::max_element(captionWidths.begin(), captionWidths.end()));
  plan.noteWidth = formWidth - widest - columnSpacing;

  for (std::size_t i = 0; i < captionWidths.size(); ++i) plan.cells.push_back({Cell::Kind::row, i});
  // Notes go in ascending order of their row, each directly under its own row; the rows
  // already inserted push the later ones down.
  std::size_t inserted = 0;
  for (const auto index : notes) {
    if (index < 0 || static_cast<std::size_t>(index) >= captionWidths.size()) continue;
    const auto row = static_cast<std::size_t>(index);
    const auto position = row + inserted + 1;
    plan.cells.insert(plan.cells.begin() + static_cast<std::ptrdiff_t>(position), Cell{Cell::Kind::note, row});
    plan.noteRows[row] = position;
    ++inserted;
  }
  for (std::size_t i = 0; i < trailing; ++i) plan.cells.push_back({Cell::Kind::trailing, i});
  return plan;
}

}  // namespace morvelt::app
