/*
 * Builds the strip's pills from the panel model and works out which source pills fit a width.
 * selectedSource() gives a 0-based index into knownSources, the kind of index shownSources() takes
 * as its selected pill, while a source pill's own position counts from 1. Results depend on the
 * arguments alone.
 */
#include "MorveltApp/Core/History/SourceStrip.h"

#include <algorithm>

#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace morvelt::app {

std::vector<PanelPill> SourceStrip::pills(const PanelModel& model, bool queueExists, bool hasSnippets) {
  const bool history = !model.showingQueue && !model.showingSnippets;
  std::vector<PanelPill> out;
  if (queueExists) out.push_back({PanelPill::Kind::queue, l10n::localized(textDomain, "Queue"), model.showingQueue, 0});
  out.push_back({PanelPill::Kind::allSources, l10n::localized(textDomain, "All sources"), history && !model.source, 0});
  int position = 0;
  for (const auto& known : model.knownSources) {
    ++position;
    out.push_back({PanelPill::Kind::source, known.name, history && model.source == known.bundleID, position});
  }
  // An open snippets view keeps its pill even when no snippets are left, so the strip still shows
  // what is selected.
  if (model.showingSnippets || hasSnippets) {
    out.push_back({PanelPill::Kind::snippets, l10n::localized(textDomain, "Snippets"), model.showingSnippets, 0});
  }
  return out;
}

std::vector<int> SourceStrip::shownSources(const std::vector<double>& widths, std::optional<int> selected, double fixed,
                                           double available) {
  double remaining = available - fixed;
  std::vector<int> shown;
  const int count = static_cast<int>(widths.size());
  if (selected && *selected >= 0 && *selected < count) {
    // Widths 50, 60, 70 with pill 2 selected, 100 fixed and 250 available: 150 remain, pill 2
    // takes 76, pill 0 takes 56, and pill 1 needs 66 of the last 18, so the result is 0, 2.
    const double need = widths[static_cast<std::size_t>(*selected)] + spacing;
    if (remaining >= need) {
      shown.push_back(*selected);
      remaining -= need;
    }
  }
  for (int i = 0; i < count; ++i) {
    if (selected && i == *selected) continue;
    const double need = widths[static_cast<std::size_t>(i)] + spacing;
    // Stops at the first misfit, so a narrower later pill never jumps ahead of it.
    if (remaining < need) break;
    shown.push_back(i);
    remaining -= need;
  }
  std::sort(shown.begin(), shown.end());
  return shown;
}

double SourceStrip::available(std::optional<double> contentWidth) {
  if (!contentWidth) return 296;
  return std::max(*contentWidth, 320.0) - 24;
}

std::optional<int> SourceStrip::selectedSource(const PanelModel& model) {
  if (!model.source || model.showingQueue || model.showingSnippets) return std::nullopt;
  for (std::size_t i = 0; i < model.knownSources.size(); ++i) {
    if (model.knownSources[i].bundleID == *model.source) return static_cast<int>(i);
  }
  return std::nullopt;
}

}  // namespace morvelt::app
