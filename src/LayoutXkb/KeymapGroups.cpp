#include "LayoutXkb/KeymapGroups.h"

#include <optional>
#include <span>
#include <string>

#include "LayoutXkb/XkbLayoutRegistry.h"

namespace morvelt::xkb {
namespace {

// Tables compared under one identifier and keyboard type: only what the keys type counts.
constexpr const char* kCompared = "compared";

bool typeTheSame(const XkbKeymap& a, std::uint32_t groupA, const XkbKeymap& b, std::uint32_t groupB) {
  return decodeGroup(a, groupA, kCompared, 0) == decodeGroup(b, groupB, kCompared, 0);
}

std::optional<XkbKeymap> compiled(const KeyboardConfiguration& configuration) {
  if (configuration.layouts.empty()) return std::nullopt;
  auto keymap = XkbKeymap::compile(configuration.layouts, configuration.model, configuration.options);
  if (!keymap) keymap = XkbKeymap::compile(configuration.layouts, configuration.model);  // unknown options
  if (!keymap) return std::nullopt;
  return std::move(keymap).value();
}

// The layout with a known identifier whose keys type what the group's keys type.
std::optional<XkbLayoutName> knownLayoutTyping(const XkbKeymap& keymap, std::uint32_t group, std::string_view model) {
  const layout::LayoutTable table = decodeGroup(keymap, group, kCompared, 0);
  for (const XkbLayoutName& known : knownLayouts()) {
    const auto alone = XkbKeymap::compile(std::span<const XkbLayoutName>(&known, 1), model);
    if (alone && decodeGroup(*alone, 0, kCompared, 0) == table) return known;
  }
  return std::nullopt;
}

}  // namespace

std::vector<XkbLayoutName> keymapGroupLayouts(const XkbKeymap& keymap, const KeyboardConfiguration& hint) {
  const std::uint32_t groups = keymap.groupCount();
  const std::optional<XkbKeymap> hinted = compiled(hint);
  std::vector<XkbLayoutName> layouts;
  layouts.reserve(groups);
  for (std::uint32_t g = 0; g < groups; ++g) {
    const std::string name = keymap.groupName(g);
    const bool hintNamesIt = g < hint.layouts.size();
    if (hintNamesIt && hinted && g < hinted->groupCount() &&
        (name.empty() ? typeTheSame(keymap, g, *hinted, g) : hinted->groupName(g) == name)) {
      layouts.push_back(hint.layouts[g]);
      continue;
    }
    if (!name.empty()) {
      if (auto described = XkbLayoutRegistry::layoutDescribed(name)) {
        layouts.push_back(std::move(*described));
        continue;
      }
    }
    if (auto known = knownLayoutTyping(keymap, g, hint.model)) {
      layouts.push_back(std::move(*known));
      continue;
    }
    if (hintNamesIt && name.empty()) {
      layouts.push_back(hint.layouts[g]);
    } else {
      layouts.push_back({"group" + std::to_string(g + 1), ""});
    }
  }
  return layouts;
}

}  // namespace morvelt::xkb
