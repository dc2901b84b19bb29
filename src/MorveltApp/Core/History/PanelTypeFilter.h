#pragma once
// The history panel's kind filter: which kinds of items the rows show. Its raw values are
// stored nowhere but keep their numbers; the order is the order of the filter cycle.

#include <array>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "ClipCore/ClipItem.h"

namespace morvelt::app {

enum class PanelTypeFilter : int { all = 0, text = 1, image = 2, files = 3 };

inline constexpr std::array<PanelTypeFilter, 4> allPanelTypeFilters{PanelTypeFilter::all, PanelTypeFilter::text,
                                                                    PanelTypeFilter::image, PanelTypeFilter::files};

// 0 to 3; nothing for any other value.
std::optional<PanelTypeFilter> panelTypeFilter(int rawValue) noexcept;
constexpr int rawValue(PanelTypeFilter filter) noexcept { return static_cast<int>(filter); }

// The kinds the row query keeps. Empty for `all`, which restricts nothing (colour items show
// only there).
std::span<const clip::ClipKind> kinds(PanelTypeFilter filter) noexcept;
// Whether a row of this kind passes the filter.
bool admits(PanelTypeFilter filter, clip::ClipKind kind) noexcept;

// The localised name the status line and the keyboard help show ("all", "text", "images", "files").
std::string title(PanelTypeFilter filter);

// The next (or, backward, the previous) filter of the cycle all → text → image → files → all.
PanelTypeFilter cycled(PanelTypeFilter filter, bool forward) noexcept;

std::string_view caseName(PanelTypeFilter filter) noexcept;
inline std::ostream& operator<<(std::ostream& os, PanelTypeFilter f) { return os << caseName(f); }

// Text, rich text, HTML, web links and snippets: the kinds the panel can treat as text.
bool isTextLike(clip::ClipKind kind) noexcept;

}  // namespace morvelt::app
