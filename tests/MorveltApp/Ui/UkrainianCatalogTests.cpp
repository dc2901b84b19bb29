#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <set>
#include <string>

#include "support/FileText.h"

namespace morvelt {
namespace {

// The msgids of a catalog or template, each with whether its msgstr is empty.
std::map<std::string, bool> entries(const std::string& text) {
  std::map<std::string, bool> result;
  const std::regex entry(R"re(msgid ((?:"(?:[^"\\]|\\.)*"\s*)+)msgstr ((?:"(?:[^"\\]|\\.)*"\s*)+))re");
  const std::regex piece(R"re("((?:[^"\\]|\\.)*)")re");
  const auto join = [&](const std::string& quoted) {
    std::string joined;
    for (std::sregex_iterator it(quoted.begin(), quoted.end(), piece), end; it != end; ++it) joined += (*it)[1];
    return joined;
  };
  for (std::sregex_iterator it(text.begin(), text.end(), entry), end; it != end; ++it) {
    const auto id = join((*it)[1]);
    if (!id.empty()) result[id] = join((*it)[2]).empty();
  }
  return result;
}

// Every user text of the application module has a Ukrainian translation.
TEST(UkrainianCatalog, TranslatesEveryTextOfTheApplication) {
  const std::string source = MORVELT_SOURCE_DIR;
  const std::string command =
      "cd " + source +
      " && find src/MorveltApp -name '*.cpp' -o -name '*.h' | sort | xargs xgettext --from-code=UTF-8 -C -k"
      " -klocalized:2 -klocalizedFormat:2 -klocalized:1 -o - 2>/dev/null";
  std::string pot;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) pot.append(buffer, n);
    ::pclose(pipe);
  }
  const auto wanted = entries(pot);
  ASSERT_GT(wanted.size(), 100u) << "xgettext found too few texts";
  const auto catalog = entries(testing::fileText(source + "/resources/locale/uk/Morvelt_MorveltApp.po"));
  for (const auto& [id, unused] : wanted) {
    const auto it = catalog.find(id);
    EXPECT_TRUE(it != catalog.end() && !it->second) << "no Ukrainian for: " << id;
  }
}

}  // namespace
}  // namespace morvelt
