#include "Platform/Linux/X11/XkbRulesNames.h"

#include "Platform/Keyboard/KeyboardType.h"
#include "Platform/Linux/X11/X11Connection.h"

namespace morvelt::x11 {

XkbRulesNames XkbRulesNames::parse(std::string_view value) {
  XkbRulesNames names;
  std::string* fields[] = {&names.rules, &names.model, &names.layouts, &names.variants, &names.options};
  std::size_t start = 0;
  for (std::string* field : fields) {
    if (start > value.size()) break;
    const std::size_t end = value.find('\0', start);
    *field = std::string(value.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return names;
}

std::optional<XkbRulesNames> XkbRulesNames::read(X11Connection& connection, xcb_atom_t atom) {
  if (atom == XCB_ATOM_NONE) atom = connection.atom("_XKB_RULES_NAMES");
  const auto names = connection.property(connection.root(), atom, 4096);
  if (!names || names->type != XCB_ATOM_STRING || names->bytes.empty()) return std::nullopt;
  return parse(names->bytes);
}

std::uint32_t keyboardTypeOf(X11Connection& connection) {
  const auto names = XkbRulesNames::read(connection);
  return keyboard::keyboardTypeForModel(names && !names->model.empty() ? std::string_view(names->model)
                                                                       : keyboard::defaultKeyboardModel);
}

}  // namespace morvelt::x11
