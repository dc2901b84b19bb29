#pragma once
// One page of the history panel's rows and where the next page starts (none at the list's end).

#include <optional>
#include <vector>

#include "ClipCore/ClipListCursor.h"
#include "MorveltApp/Core/History/PanelRow.h"

namespace morvelt::app {

struct PanelRowPage {
  std::vector<PanelRow> rows;
  std::optional<clip::ClipListCursor> next;
  friend bool operator==(const PanelRowPage&, const PanelRowPage&) = default;
};

}  // namespace morvelt::app
