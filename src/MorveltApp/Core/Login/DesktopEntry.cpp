#include "MorveltApp/Core/Login/DesktopEntry.h"

#include "Platform/Base/Unicode.h"

namespace morvelt::app {
namespace {

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<DesktopEntry> DesktopEntry::parse(std::string_view text) {
  if (!unicode::isValidUtf8(text)) return std::nullopt;
  DesktopEntry entry;
  bool inGroup = false;
  bool sawGroup = false;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = trimmed(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      inGroup = line == "[Desktop Entry]";
      sawGroup = sawGroup || inGroup;
      continue;
    }
    if (!inGroup) continue;
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const auto key = trimmed(line.substr(0, equals));
    // The first occurrence of a key counts.
    entry.raw_.emplace(std::string(key), std::string(trimmed(line.substr(equals + 1))));
  }
  if (!sawGroup) return std::nullopt;
  return entry;
}

std::optional<std::string> DesktopEntry::value(std::string_view key) const {
  const auto found = raw_.find(key);
  if (found == raw_.end()) return std::nullopt;
  return unescapeValue(found->second);
}

std::optional<bool> DesktopEntry::boolean(std::string_view key) const {
  const auto text = value(key);
  if (!text) return std::nullopt;
  if (*text == "true") return true;
  if (*text == "false") return false;
  return std::nullopt;
}

std::optional<std::vector<std::string>> DesktopEntry::execArguments(std::string_view exec) {
  std::vector<std::string> arguments;
  std::size_t i = 0;
  while (i < exec.size()) {
    while (i < exec.size() && exec[i] == ' ') ++i;
    if (i == exec.size()) break;
    std::string argument;
    if (exec[i] == '"') {
      ++i;
      bool closed = false;
      while (i < exec.size()) {
        const char c = exec[i];
        if (c == '"') {
          closed = true;
          ++i;
          break;
        }
        if (c == '\\' && i + 1 < exec.size() &&
            (exec[i + 1] == '"' || exec[i + 1] == '`' || exec[i + 1] == '$' || exec[i + 1] == '\\')) {
          argument += exec[i + 1];
          i += 2;
          continue;
        }
        argument += c;
        ++i;
      }
      if (!closed) return std::nullopt;
    } else {
      while (i < exec.size() && exec[i] != ' ') argument += exec[i++];
    }
    // "%%" is a literal percent sign wherever it stands.
    std::string literal;
    for (std::size_t k = 0; k < argument.size(); ++k) {
      literal += argument[k];
      if (argument[k] == '%' && k + 1 < argument.size() && argument[k + 1] == '%') ++k;
    }
    arguments.push_back(std::move(literal));
  }
  return arguments;
}

std::string DesktopEntry::quoteArgument(std::string_view argument) {
  std::string out = "\"";
  for (const char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '%') {
      out += "%%";
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

std::string DesktopEntry::escapeValue(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case ' ': out += i == 0 ? "\\s" : " "; break;
      default: out += c; break;
    }
  }
  return out;
}

std::string DesktopEntry::unescapeValue(std::string_view raw) {
  std::string out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\\' || i + 1 == raw.size()) {
      out += raw[i];
      continue;
    }
    switch (raw[++i]) {
      case 's': out += ' '; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case '\\': out += '\\'; break;
      default:  // not an escape of the string layer: kept for the next layer
        out += '\\';
        out += raw[i];
        break;
    }
  }
  return out;
}

}  // namespace morvelt::app
