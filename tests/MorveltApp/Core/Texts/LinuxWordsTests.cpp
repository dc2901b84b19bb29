// The words a Linux user reads: no text of the program names another system's keys, panes or
// services. Every catalog, every English text the sources look up and every console text is
// searched for them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "support/FileText.h"

namespace morvelt {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = MORVELT_SOURCE_DIR;

// Words of another desktop that must reach no user: its command key glyph, its key store, its
// input-source identifiers, its preview, its settings application and its accessibility
// permission, names and error codes, in English and as their Ukrainian translations name them;
// and words of the program's inside that a user cannot act on.
const std::vector<std::string_view> kForeignWords{"⌘",
                                                  "Keychain",
                                                  "com.apple",
                                                  "Quick Look",
                                                  "System Settings",
                                                  "Системні параметри",
                                                  "Системних параметрах",
                                                  "Швидкий перегляд",
                                                  "Зв’язка ключів",
                                                  "Зв'язка ключів",
                                                  "Grant Accessibility",
                                                  "Accessibility access is needed",
                                                  "AXUnknown",
                                                  "kAXError",
                                                  "binary: ",
                                                  "tap healthy"};

// What a console mode must not print besides: that system's permission panes, calls and
// accessibility attributes, its bundles, sample applications a Linux desktop does not have,
// and the names of the program's own tables.
const std::vector<std::string_view> kForeignConsoleWords{"Input Monitoring",
                                                         "PostEvent",
                                                         "бандл",
                                                         "makeKeyAndOrderFront",
                                                         "NSApp",
                                                         "becomesKeyOnlyIfNeeded",
                                                         "Safari",
                                                         "Нотатки",
                                                         "AppKit",
                                                         "Claude",
                                                         "AXManualAccess",
                                                         "shippedDefaults"};

std::vector<std::string_view> found(std::string_view text, const std::vector<std::string_view>& words) {
  std::vector<std::string_view> out;
  for (const auto word : words) {
    if (text.find(word) != std::string_view::npos) out.push_back(word);
  }
  return out;
}

std::string joined(const std::vector<std::string_view>& words) {
  std::string out;
  for (const auto word : words) out += (out.empty() ? "" : ", ") + std::string(word);
  return out;
}

// The quoted text of every msgid, msgid_plural and msgstr line of a catalog (continuations
// included), with its line number; comments are for translators and are not read.
std::vector<std::pair<int, std::string>> catalogTexts(const std::string& text) {
  static const std::regex quoted(R"re(^(?:msgid|msgid_plural|msgstr(?:\[\d+\])?)?\s*"((?:[^"\\]|\\.)*)"\s*$)re");
  std::vector<std::pair<int, std::string>> out;
  std::size_t start = 0;
  for (int number = 1; start <= text.size(); ++number) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string row = text.substr(start, end - start);
    std::smatch m;
    if (std::regex_match(row, m, quoted)) out.emplace_back(number, m[1]);
    start = end + 1;
  }
  return out;
}

// The string literals of a C++ source, comments and preprocessor lines left out.
std::vector<std::string> literals(const std::string& code) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < code.size();) {
    const bool lineStart = i == 0 || code[i - 1] == '\n';
    if (lineStart && code[i] == '#') {
      i = code.find('\n', i);
      if (i == std::string::npos) break;
    } else if (code.compare(i, 2, "//") == 0) {
      i = code.find('\n', i);
      if (i == std::string::npos) break;
    } else if (code.compare(i, 2, "/*") == 0) {
      i = code.find("*/", i + 2);
      if (i == std::string::npos) break;
      i += 2;
    } else if (code[i] == '\'') {
      ++i;
      while (i < code.size() && code[i] != '\'') i += code[i] == '\\' ? 2 : 1;
      ++i;
    } else if (code[i] == '"') {
      const bool raw = i > 0 && code[i - 1] == 'R';
      std::string text;
      if (raw) {
        const std::size_t open = code.find('(', i);
        const std::string close = ")" + code.substr(i + 1, open - i - 1) + "\"";
        const std::size_t end = code.find(close, open);
        text = code.substr(open + 1, end - open - 1);
        i = end + close.size();
      } else {
        ++i;
        while (i < code.size() && code[i] != '"') {
          if (code[i] == '\\' && i + 1 < code.size()) text += code[i++];
          text += code[i++];
        }
        ++i;
      }
      out.push_back(std::move(text));
    } else {
      ++i;
    }
  }
  return out;
}

std::vector<fs::path> sources(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const auto extension = entry.path().extension();
    if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h")) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(LinuxWords, NoCatalogNamesAnotherSystemsKeysPanesOrServices) {
  std::size_t catalogs = 0;
  for (const auto& entry : fs::recursive_directory_iterator(kSource / "resources" / "locale")) {
    if (entry.path().extension() != ".po") continue;
    ++catalogs;
    const auto text = testing::fileText(entry.path().string());
    for (const auto& [number, quoted] : catalogTexts(text)) {
      const auto words = found(quoted, kForeignWords);
      EXPECT_TRUE(words.empty()) << fs::relative(entry.path(), kSource).string() << ":" << number << ": "
                                 << joined(words) << " in «" << quoted << "»";
    }
  }
  EXPECT_GE(catalogs, 4u);
}

TEST(LinuxWords, NoEnglishTextOfTheSourcesNamesThemEither) {
  // The texts every module looks up, as xgettext finds them: the catalogs' message ids to be.
  const std::string command =
      "cd " + kSource.string() +
      " && find src -name '*.cpp' -o -name '*.h' | sort | xargs xgettext --from-code=UTF-8 -C"
      " -k -klocalized:2 -klocalizedFormat:2 -klocalizedCount:2,3 -klocalized:1 -o - 2>/dev/null";
  std::string pot;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) pot.append(buffer, n);
    ::pclose(pipe);
  }
  const auto texts = catalogTexts(pot);
  ASSERT_GT(texts.size(), 500u) << "xgettext found too few texts";
  for (const auto& [number, quoted] : texts) {
    const auto words = found(quoted, kForeignWords);
    EXPECT_TRUE(words.empty()) << joined(words) << " in «" << quoted << "»";
  }
}

TEST(LinuxWords, NoConsoleModePrintsThem) {
  for (const auto& file : sources(kSource / "src" / "MorveltApp" / "Console")) {
    std::vector<std::string_view> words = kForeignConsoleWords;
    words.insert(words.end(), kForeignWords.begin(), kForeignWords.end());
    // The permission check names what it checks by the desktop's parts.
    if (file.stem() == "TapCheckMode") words.push_back("Accessibility");
    for (const auto& literal : literals(testing::fileText(file.string()))) {
      // The engine's own input-source identifiers are read in, never printed whole.
      if (literal == "com.apple.keylayout.") continue;
      const auto hits = found(literal, words);
      EXPECT_TRUE(hits.empty()) << fs::relative(file, kSource).string() << ": " << joined(hits) << " in «" << literal
                                << "»";
    }
  }
}

}  // namespace
}  // namespace morvelt
