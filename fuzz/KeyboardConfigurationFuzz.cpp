// The keyboard configuration: the system keyboard file and the X server's rules names, read
// from any text, and the identifiers of the groups they name.

#include "FuzzInput.h"
#include "LayoutXkb/KeyboardConfiguration.h"
#include "LayoutXkb/XkbLayoutName.h"

using namespace morvelt;

namespace {

void identify(const xkb::KeyboardConfiguration& configuration) {
  const auto ids = xkb::groupInputSourceIDs(configuration.layouts);
  fuzz::require(ids.size() == configuration.layouts.size(), "every group has an identifier");
  for (const auto& id : ids) (void)xkb::xkbLayoutName(id);
  for (const auto& name : configuration.layouts) {
    (void)xkb::knownInputSourceID(name);
    const auto again = xkb::XkbLayoutName::parse(name.text());
    if (again) fuzz::require(again->text() == name.text(), "a layout name reads back as itself");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text(data, size);
  identify(xkb::KeyboardConfiguration::fromDefaultKeyboard(text));
  identify(xkb::KeyboardConfiguration::fromRulesNames(text));
  const auto halves = fuzz::parts(text, 2);
  xkb::KeyboardConfiguration listed;
  listed.layouts = xkb::KeyboardConfiguration::layoutList(halves[0], halves[1]);
  identify(listed);
  if (const auto name = xkb::XkbLayoutName::parse(text)) (void)xkb::inputSourceID(*name);
  return 0;
}
