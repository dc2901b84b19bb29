/*
 * Keeps one fixed table of item kinds per restricting filter and derives both the kind list and
 * the per-row test from it, so the two agree. The cycle works on raw values, which must match the
 * positions in `allPanelTypeFilters`.
 */
#include "MorveltApp/Core/History/PanelTypeFilter.h"

#include <algorithm>

#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace morvelt::app {
namespace {

using clip::ClipKind;

// Shared with `isTextLike`, so a kind added here both passes the text filter and counts as text.
constexpr std::array<ClipKind, 5> textKinds{ClipKind::text, ClipKind::rtf, ClipKind::html, ClipKind::url,
                                            ClipKind::snippet};
constexpr std::array<ClipKind, 1> imageKinds{ClipKind::image};
constexpr std::array<ClipKind, 2> fileKinds{ClipKind::fileURL, ClipKind::filePromise};

}  // namespace

std::optional<PanelTypeFilter> panelTypeFilter(int raw) noexcept {
  if (raw < 0 || raw > 3) return std::nullopt;
  return static_cast<PanelTypeFilter>(raw);
}

// The spans view arrays with static storage, so they stay valid after the return.
std::span<const ClipKind> kinds(PanelTypeFilter filter) noexcept {
  switch (filter) {
    case PanelTypeFilter::all: return {};
    case PanelTypeFilter::text: return textKinds;
    case PanelTypeFilter::image: return imageKinds;
    case PanelTypeFilter::files: return fileKinds;
  }
  return {};
}

bool admits(PanelTypeFilter filter, ClipKind kind) noexcept {
  // The list for `all` is empty, so the search below would reject every kind.
  if (filter == PanelTypeFilter::all) return true;
  const auto list = kinds(filter);
  return std::find(list.begin(), list.end(), kind) != list.end();
}

std::string title(PanelTypeFilter filter) {
  switch (filter) {
    case PanelTypeFilter::all: return l10n::localized(textDomain, "all");
    case PanelTypeFilter::text: return l10n::localized(textDomain, "text");
    case PanelTypeFilter::image: return l10n::localized(textDomain, "images");
    case PanelTypeFilter::files: return l10n::localized(textDomain, "files");
  }
  return {};
}

PanelTypeFilter cycled(PanelTypeFilter filter, bool forward) noexcept {
  const int count = static_cast<int>(allPanelTypeFilters.size());
  // Going back adds count - 1 so that the sum cannot turn negative: from all, (0 + 3) % 4 gives 3,
  // files.
  const int step = forward ? 1 : count - 1;
  return allPanelTypeFilters[static_cast<std::size_t>((rawValue(filter) + step) % count)];
}

std::string_view caseName(PanelTypeFilter filter) noexcept {
  switch (filter) {
    case PanelTypeFilter::all: return "all";
    case PanelTypeFilter::text: return "text";
    case PanelTypeFilter::image: return "image";
    case PanelTypeFilter::files: return "files";
  }
  return "?";
}

bool isTextLike(ClipKind kind) noexcept {
  return std::find(textKinds.begin(), textKinds.end(), kind) != textKinds.end();
}

}  // namespace morvelt::app
