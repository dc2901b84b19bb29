#include "LayoutXkb/KeyboardConfiguration.h"

#include <set>

namespace morvelt::xkb {
namespace {

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The value of one shell assignment: quoted with " or ', or bare up to a comment.
std::string shellValue(std::string_view raw) {
  raw = trim(raw);
  if (!raw.empty() && (raw.front() == '"' || raw.front() == '\'')) {
    const char quote = raw.front();
    const std::size_t end = raw.find(quote, 1);
    return std::string(raw.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1));
  }
  const std::size_t comment = raw.find(" #");
  return std::string(trim(raw.substr(0, comment)));
}

}  // namespace

std::vector<XkbLayoutName> KeyboardConfiguration::layoutList(std::string_view layouts, std::string_view variants) {
  std::vector<XkbLayoutName> list;
  if (trim(layouts).empty()) return list;
  const auto names = split(layouts, ',');
  const auto kinds = split(variants, ',');
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string_view layout = trim(names[i]);
    if (layout.empty()) continue;
    const std::string_view variant = i < kinds.size() ? trim(kinds[i]) : std::string_view{};
    list.push_back({std::string(layout), std::string(variant)});
  }
  return list;
}

KeyboardConfiguration KeyboardConfiguration::fromRulesNames(const x11::XkbRulesNames& names) {
  KeyboardConfiguration c;
  if (!names.rules.empty()) c.rules = names.rules;
  if (!names.model.empty()) c.model = names.model;
  c.layouts = layoutList(names.layouts, names.variants);
  c.options = names.options;
  return c;
}

KeyboardConfiguration KeyboardConfiguration::fromRulesNames(std::string_view value) {
  return fromRulesNames(x11::XkbRulesNames::parse(value));
}

KeyboardConfiguration KeyboardConfiguration::fromDefaultKeyboard(std::string_view text) {
  std::string model;
  std::string layouts;
  std::string variants;
  std::string options;
  for (std::string_view line : split(text, '\n')) {
    line = trim(line);
    if (line.starts_with("export ")) line = trim(line.substr(7));
    if (line.empty() || line.front() == '#') continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = trim(line.substr(0, eq));
    const std::string value = shellValue(line.substr(eq + 1));
    if (key == "XKBMODEL") model = value;
    if (key == "XKBLAYOUT") layouts = value;
    if (key == "XKBVARIANT") variants = value;
    if (key == "XKBOPTIONS") options = value;
  }
  KeyboardConfiguration c;
  if (!model.empty()) c.model = model;
  c.layouts = layoutList(layouts, variants);
  if (c.layouts.empty()) c.layouts.push_back({"us", ""});
  c.options = options;
  return c;
}

std::vector<std::string> groupInputSourceIDs(const std::vector<XkbLayoutName>& layouts) {
  std::vector<std::string> ids;
  std::set<std::string, std::less<>> taken;
  for (const XkbLayoutName& name : layouts) {
    std::string id = inputSourceID(name);
    if (taken.contains(id)) id = "xkb:" + name.text();
    if (taken.contains(id)) id += "#" + std::to_string(ids.size() + 1);
    taken.insert(id);
    ids.push_back(std::move(id));
  }
  return ids;
}

}  // namespace morvelt::xkb
