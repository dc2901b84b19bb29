#include "LayoutXkb/XkbLayoutRegistry.h"

#include <xkbcommon/xkbregistry.h>

#include <functional>
#include <map>
#include <string>

#include "Platform/Base/UniqueCPtr.h"

namespace morvelt::xkb::XkbLayoutRegistry {
namespace {

using Descriptions = std::map<std::string, XkbLayoutName, std::less<>>;

Descriptions readRegistry() {
  Descriptions described;
  const UniqueCPtr<rxkb_context, rxkb_context_unref> context(rxkb_context_new(RXKB_CONTEXT_NO_FLAGS));
  if (!context) return described;
  rxkb_context_set_log_level(context.get(), RXKB_LOG_LEVEL_CRITICAL);
  if (!rxkb_context_parse(context.get(), "evdev")) return described;
  for (rxkb_layout* layout = rxkb_layout_first(context.get()); layout != nullptr; layout = rxkb_layout_next(layout)) {
    const char* description = rxkb_layout_get_description(layout);
    const char* name = rxkb_layout_get_name(layout);
    const char* variant = rxkb_layout_get_variant(layout);
    if (description == nullptr || name == nullptr) continue;
    // The first layout with a description keeps it.
    described.try_emplace(description, XkbLayoutName{name, variant != nullptr ? variant : ""});
  }
  return described;
}

}  // namespace

std::optional<XkbLayoutName> layoutDescribed(std::string_view description) {
  static const Descriptions described = readRegistry();
  const auto found = described.find(description);
  if (found == described.end()) return std::nullopt;
  return found->second;
}

}  // namespace morvelt::xkb::XkbLayoutRegistry
