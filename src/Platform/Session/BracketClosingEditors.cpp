#include "Platform/Session/BracketClosingEditors.h"

#include <array>
#include <string>

#include "Platform/Base/TextFile.h"
#include "Platform/Base/Unicode.h"
#include "Platform/Session/ApplicationIDs.h"

namespace morvelt {
namespace {

struct Editor {
  std::string_view names[2];
  std::string_view settingsFile;
};

// KDE's editor component, in each program by its desktop id, its window's class and its executable.
constexpr std::array<Editor, 3> editors{{
    {{"org.kde.kate", "kate"}, "katerc"},
    {{"org.kde.kwrite", "kwrite"}, "kwriterc"},
    {{"org.kde.kdevelop", "kdevelop"}, "kdeveloprc"},
}};

}  // namespace

bool BracketClosingEditors::switchedOff(std::string_view settings) {
  // The setting has lived in the document's group and, in older versions, the view's.
  bool inEditorGroup = false;
  while (!settings.empty()) {
    const auto end = settings.find('\n');
    const std::string_view line = unicode::trimmed(settings.substr(0, end));
    settings.remove_prefix(end == std::string_view::npos ? settings.size() : end + 1);
    if (line.starts_with('[')) {
      inEditorGroup = line == "[KTextEditor Document]" || line == "[KTextEditor View]";
      continue;
    }
    const auto equals = line.find('=');
    if (!inEditorGroup || equals == std::string_view::npos) continue;
    if (unicode::trimmed(line.substr(0, equals)) == "Auto Brackets" &&
        unicode::trimmed(line.substr(equals + 1)) == "false")
      return true;
  }
  return false;
}

bool BracketClosingEditors::closesAsTyped(std::string_view name, const std::filesystem::path& configHome) {
  for (const Editor& editor : editors) {
    bool named = false;
    for (const std::string_view n : editor.names) named = named || ApplicationIDs::same(n, name);
    if (!named) continue;
    // A settings file that cannot be read leaves the program as installed.
    const auto settings = files::readIfPresent(configHome / std::string(editor.settingsFile), 1 << 20);
    return !(settings && settings.value() && switchedOff(*settings.value()));
  }
  return false;
}

}  // namespace morvelt
