#include "LayoutCore/LayoutResolver.h"

#include <algorithm>

#include "LayoutCore/InputSourceID.h"
#include "LayoutCore/KeyLayoutDecoder.h"

namespace morvelt::layout::LayoutResolver {

std::vector<ResolvedLayout> resolve(LayoutSource& source, std::uint32_t keyboardType) {
  std::vector<InstalledLayout> layouts = source.installedKeyboardLayouts();
  std::erase_if(layouts, [](const InstalledLayout& l) { return !InputSourceID::language(l.sourceID).has_value(); });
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
  std::vector<std::size_t> groupOf(layouts.size());
  for (std::size_t i = 0; i < layouts.size(); ++i) {
    const auto same = std::find_if(groups.begin(), groups.end(), [&](const Group& g) {
      return layouts[g.representative].keyLayoutData == layouts[i].keyLayoutData;
    });
    if (same == groups.end()) {
      groups.push_back({i, layouts[i].isEnabled, {layouts[i].sourceID}});
      groupOf[i] = groups.size() - 1;
    } else {
      same->isEnabled = same->isEnabled || layouts[i].isEnabled;
      same->aliases.push_back(layouts[i].sourceID);
      groupOf[i] = static_cast<std::size_t>(same - groups.begin());
    }
  }

  std::vector<ResolvedLayout> resolved;
  resolved.reserve(groups.size());
  for (std::size_t i = 0; i < layouts.size(); ++i) {
    const Group& group = groups[groupOf[i]];
    if (group.representative != i) continue;
    auto table = KeyLayoutDecoder::decode(layouts[i].keyLayoutData, layouts[i].sourceID, keyboardType);
    if (!table) continue;
    resolved.push_back(ResolvedLayout{std::move(table).value(), group.isEnabled, group.aliases});
  }
  return resolved;
}

std::vector<ResolvedLayout> resolve(LayoutSource& source) { return resolve(source, source.currentKeyboardType()); }

}  // namespace morvelt::layout::LayoutResolver
