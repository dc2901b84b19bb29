#pragma once
// The history panel's row of filter pills: which pills there are (the Queue pill while a paste
// queue exists, "All sources", one pill per known source application, the Snippets pill when
// there are snippets) and which source pills fit the panel's width.

#include <optional>
#include <vector>

#include "MorveltApp/Core/History/PanelModel.h"
#include "MorveltApp/Core/History/PanelPill.h"

namespace morvelt::app {

struct SourceStrip {
  // The gap between two pills.
  static constexpr double spacing = 6;

  // The pills for a model, in strip order.
  [[nodiscard]] static std::vector<PanelPill> pills(const PanelModel& model, bool queueExists, bool hasSnippets);

  // The source pills to show (ascending indexes), for the source pills' widths, the selected
  // one (shown first whenever it fits), the width the fixed pills take and the width there is.
  [[nodiscard]] static std::vector<int> shownSources(const std::vector<double>& widths, std::optional<int> selected,
                                                     double fixed, double available);
  // The width there is for a content width: at least 320, less 24.
  [[nodiscard]] static double available(std::optional<double> contentWidth);
  // The selected source pill's index, when the model filters by a known source in the history.
  [[nodiscard]] static std::optional<int> selectedSource(const PanelModel& model);
};

}  // namespace morvelt::app
