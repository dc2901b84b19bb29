#pragma once
// The "[Desktop Entry]" group of a desktop entry file, and the escaping and quoting rules of
// its values, as freedesktop.org desktop entries have them: a string value escapes "\\", "\n", "\t", "\r"
// and a leading space; an Exec argument with a reserved character is quoted with double quotes,
// inside which '"', '`', '$' and '\' take a backslash; '%' is written "%%" anywhere in Exec.
// The two layers stack, so a literal backslash in a quoted argument reads "\\\\" in the file.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvelt::app {

class DesktopEntry {
 public:
  // The keys of the "[Desktop Entry]" group (localised keys such as "Name[uk]" kept as
  // written); nothing when the text has no such group or is not UTF-8.
  [[nodiscard]] static std::optional<DesktopEntry> parse(std::string_view text);

  // A string value with its escapes resolved; nothing when the key is absent.
  [[nodiscard]] std::optional<std::string> value(std::string_view key) const;
  // A boolean value: "true" or "false"; nothing when absent or anything else.
  [[nodiscard]] std::optional<bool> boolean(std::string_view key) const;

  // The arguments of an Exec value (escapes already resolved), quotes removed and "%%" made
  // "%"; nothing when a quote is left open.
  [[nodiscard]] static std::optional<std::vector<std::string>> execArguments(std::string_view exec);
  // One Exec argument, always quoted, before string escaping.
  [[nodiscard]] static std::string quoteArgument(std::string_view argument);
  // A string value as written in the file.
  [[nodiscard]] static std::string escapeValue(std::string_view value);
  [[nodiscard]] static std::string unescapeValue(std::string_view raw);

 private:
  std::map<std::string, std::string, std::less<>> raw_;
};

}  // namespace morvelt::app
