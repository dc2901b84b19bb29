/*
 * Extracts the texts of the application's sources with xgettext and looks each one up in the
 * Ukrainian catalog. Template and catalog go through the same parser, so msgids are compared in
 * their escaped form, just as the files spell them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/FileText.h"

namespace morvelt {
namespace {

// The msgids of a catalog or template, each with whether a translation of it is missing (an
// empty msgstr, or any empty plural form).
std::map<std::string, bool> entries(const std::string& text) {
  std::map<std::string, bool> result;
  // The keyword is optional: a line with only a quoted string continues the field before it.
  // Comments and blank lines don't match and are skipped.
  const std::regex line(R"re(^(msgid|msgid_plural|msgstr(?:\[\d+\])?)?\s*"((?:[^"\\]|\\.)*)"\s*$)re");
  std::string id, field;
  std::vector<std::string> translations;
  // An entry is stored when the next msgid begins, so the last one needs the flush after the loop.
  // The catalog header has an empty msgid and is left out.
  const auto flush = [&] {
    if (!id.empty()) {
      result[id] = translations.empty() ||
                   std::any_of(translations.begin(), translations.end(), [](const auto& t) { return t.empty(); });
    }
    id.clear();
    translations.clear();
    field.clear();
  };
  std::istringstream in(text);
  for (std::string row; std::getline(in, row);) {
    std::smatch m;
    if (!std::regex_match(row, m, line)) continue;
    const std::string keyword = m[1];
    const std::string piece = m[2];
    if (keyword == "msgid") {
      flush();
      field = "msgid";
      id = piece;
    } else if (keyword == "msgid_plural") {
      // Only the singular is the key; continuation lines of the plural match no branch below and
      // are dropped.
      field = "msgid_plural";
    } else if (keyword.starts_with("msgstr")) {
      field = "msgstr";
      translations.push_back(piece);
    } else if (field == "msgid") {
      id += piece;
    } else if (field == "msgstr") {
      translations.back() += piece;
    }
  }
  flush();
  return result;
}

// Every user text of the application module has a Ukrainian translation.
TEST(UkrainianCatalog, TranslatesEveryTextOfTheApplication) {
  const std::string source = MORVELT_SOURCE_DIR;
  const std::string command =
      "cd " + source +
      " && find src/MorveltApp -name '*.cpp' -o -name '*.h' | sort | xargs xgettext --from-code=UTF-8 -C -k"
      " -klocalized:2 -klocalizedFormat:2 -klocalizedCount:2,3 -klocalized:1 -o - 2>/dev/null";
  std::string pot;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) pot.append(buffer, n);
    ::pclose(pipe);
  }
  const auto wanted = entries(pot);
  // If xgettext is missing or fails, pot is empty and the loop below would pass without checking a
  // single text. This bound makes that a failure.
  ASSERT_GT(wanted.size(), 100u) << "xgettext found too few texts";
  const auto catalog = entries(testing::fileText(source + "/resources/locale/uk/Morvelt_MorveltApp.po"));
  for (const auto& [id, unused] : wanted) {
    const auto it = catalog.find(id);
    EXPECT_TRUE(it != catalog.end() && !it->second) << "no Ukrainian for: " << id;
  }
}

}  // namespace
}  // namespace morvelt
