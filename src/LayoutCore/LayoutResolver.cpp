/*
 * Turns the source's raw list into decoded tables by filtering, sorting, grouping and decoding, in
 * that order. Sorting comes before grouping so that the most preferred layout of a group lends its
 * identifier to the table, and decoding comes last so that shared data is decoded once per call.
 */
#include "LayoutCore/LayoutResolver.h"

#include <algorithm>

#include "LayoutCore/InputSourceID.h"
#include "LayoutCore/KeyLayoutDecoder.h"

namespace morvelt::layout::LayoutResolver {

std::vector<ResolvedLayout> resolve(LayoutSource& source, std::uint32_t keyboardType) {
  std::vector<InstalledLayout> layouts = source.installedKeyboardLayouts();
  std::erase_if(layouts, [](const InstalledLayout& l) { return !InputSourceID::language(l.sourceID).has_value(); });
  // Layouts of equal rank keep the order in which the source listed them, which settles who
  // represents a group on a tie.
  std::stable_sort(layouts.begin(), layouts.end(), [](const InstalledLayout& a, const InstalledLayout& b) {
    return InputSourceID::preferenceRank(a.sourceID) < InputSourceID::preferenceRank(b.sourceID);
  });

  // Group by key-layout data; the first layout of each group in sorted order represents it.
  struct Group {
    std::size_t representative;
    bool isEnabled;
    std::vector<std::string> aliases;
  };
  std::vector<Group> groups;
  for (std::size_t i = 0; i < layouts.size(); ++i) {
    const auto same = std::find_if(groups.begin(), groups.end(), [&](const Group& g) {
      return layouts[g.representative].keyLayoutData == layouts[i].keyLayoutData;
    });
    if (same == groups.end()) {
      groups.push_back({i, layouts[i].isEnabled, {layouts[i].sourceID}});
    } else {
      // If A (disabled) and B (enabled) share data and A sorts first, the result is one entry
      // under A, enabled, with aliases A and B.
      same->isEnabled = same->isEnabled || layouts[i].isEnabled;
      same->aliases.push_back(layouts[i].sourceID);
    }
  }

  std::vector<ResolvedLayout> resolved;
  resolved.reserve(groups.size());
  // Groups are made in the order of their representatives, so this keeps the sorted order.
  for (Group& group : groups) {
    const InstalledLayout& layout = layouts[group.representative];
    auto table = KeyLayoutDecoder::decode(layout.keyLayoutData, layout.sourceID, keyboardType);
    // Data that fails to decode drops the whole group, aliases included.
    if (!table) continue;
    resolved.push_back(ResolvedLayout{std::move(table).value(), group.isEnabled, std::move(group.aliases)});
  }
  return resolved;
}

std::vector<ResolvedLayout> resolve(LayoutSource& source) { return resolve(source, source.currentKeyboardType()); }

}  // namespace morvelt::layout::LayoutResolver
