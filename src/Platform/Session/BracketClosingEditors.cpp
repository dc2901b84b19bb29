#include "Platform/Session/BracketClosingEditors.h"

#include <array>
#include <cctype>
#include <string>

#include "Platform/Base/TextFile.h"

namespace morvelt {
namespace {

struct Editor {
  std::string_view names[3];
  std::string_view settingsFile;
};

// KDE's editor component, in each program by its desktop id, its window's class and its executable.
constexpr std::array<Editor, 3> editors{{
    {{"org.kde.kate", "kate", "Kate"}, "katerc"},
    {{"org.kde.kwrite", "kwrite", "KWrite"}, "kwriterc"},
    {{"org.kde.kdevelop", "kdevelop", "KDevelop"}, "kdeveloprc"},
}};

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())) != 0) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())) != 0) s.remove_suffix(1);
  return s;
}

}  // namespace

bool BracketClosingEditors::switchedOff(std::string_view settings) {
  // The setting has lived in the document's group and, in older versions, the view's.
  bool inEditorGroup = false;
  while (!settings.empty()) {
    const auto end = settings.find('\n');
    const std::string_view line = trimmed(settings.substr(0, end));
    settings.remove_prefix(end == std::string_view::npos ? settings.size() : end + 1);
    if (line.starts_with('[')) {
      inEditorGroup = line == "[KTextEditor Document]" || line == "[KTextEditor View]";
      continue;
    }
    const auto equals = line.find('=');
    if (!inEditorGroup || equals == std::string_view::npos) continue;
    if (trimmed(line.substr(0, equals)) == "Auto Brackets" && trimmed(line.substr(equals + 1)) == "false") return true;
  }
  return false;
}

bool BracketClosingEditors::closesAsTyped(std::string_view name, const std::filesystem::path& configHome) {
  for (const Editor& editor : editors) {
    bool named = false;
    for (const std::string_view n : editor.names) named = named || n == name;
    if (!named) continue;
    // A settings file that cannot be read leaves the program as installed.
    const auto settings = files::readIfPresent(configHome / std::string(editor.settingsFile), 1 << 20);
    return !(settings && settings.value() && switchedOff(*settings.value()));
  }
  return false;
}

}  // namespace morvelt
