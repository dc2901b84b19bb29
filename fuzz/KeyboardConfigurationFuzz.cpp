// The keyboard configuration: the system keyboard file and the X server's rules names, read
// from any text, and the identifiers of the groups they name.

#include "FuzzInput.h"
#include "Platform/KeyboardConfiguration.h"
#include "Platform/XkbLayoutName.h"

using namespace morvelt;

namespace {

void identify(const keyboard::KeyboardConfiguration& configuration) {
  const auto ids = keyboard::groupInputSourceIDs(configuration.layouts);
  fuzz::require(ids.size() == configuration.layouts.size(), "every group has an identifier");
  for (const auto& id : ids) (void)keyboard::xkbLayoutName(id);
  for (const auto& name : configuration.layouts) {
    (void)keyboard::knownInputSourceID(name);
    const auto again = keyboard::XkbLayoutName::parse(name.text());
    if (again) fuzz::require(again->text() == name.text(), "a layout name reads back as itself");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text(data, size);
  identify(keyboard::KeyboardConfiguration::fromDefaultKeyboard(text));
  identify(keyboard::KeyboardConfiguration::fromRulesNames(text));
  const auto halves = fuzz::parts(text, 2);
  keyboard::KeyboardConfiguration listed;
  listed.layouts = keyboard::KeyboardConfiguration::layoutList(halves[0], halves[1]);
  identify(listed);
  if (const auto name = keyboard::XkbLayoutName::parse(text)) (void)keyboard::inputSourceID(*name);
  return 0;
}
