/*
 * Checks how licence notices are gathered from a folder of text files and turned into the text and
 * version line an about window shows. Acknowledgements::load gives either found notices or a
 * missing case with a reason, and AboutInfo::noticesText renders both. The fixture writes real
 * files into a temporary folder. Some tests also change environment variables or the locale, which
 * belong to the whole process, so they put them back at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "MorveltApp/Core/About/AboutInfo.h"
#include "MorveltApp/Core/About/Acknowledgements.h"
#include "support/TempFolder.h"

namespace morvelt::app {
namespace {

using Contents = Acknowledgements::Contents;

class AcknowledgementsTest : public ::testing::Test {
 protected:
  void write(const std::string& name, const std::string& text) {
    // The stream is a temporary, so it is closed and flushed when the statement ends, before load
    // reads the folder. Binary mode keeps the bytes exactly as given.
    std::ofstream(folder_.path() / name, std::ios::binary) << text;
  }

  testing::TempFolder folder_;
};

TEST_F(AcknowledgementsTest, TextFilesSortedByLowerCasedName) {
  write("b.txt", "bee");
  write("A.txt", "ay");
  write("c.TXT", "ignored: the extension is not lower case");
  write("notes.md", "ignored");
  write("Ça.txt", "cedilla");
  write("a.b.txt", "dotted");
  // A lone E9 byte is not valid UTF-8. The notice must stay in the list with a placeholder text,
  // so that the component is still named.
  write("latin1.txt", "caf\xE9");
  std::filesystem::create_directory(folder_.path() / "sub");
  // Lower-casing affects the order, not the names shown: "A" sorts as "a", before "a.b" and "b".
  // "Ça" comes last because its first UTF-8 byte is above the ASCII letters.
  EXPECT_EQ(Acknowledgements::load(folder_.path()), Contents::found({{"A", "ay"},
                                                                     {"a.b", "dotted"},
                                                                     {"b", "bee"},
                                                                     {"latin1", "(the licence text could not be read)"},
                                                                     {"Ça", "cedilla"}}));
}

TEST_F(AcknowledgementsTest, AMissingOrEmptyFolderIsReported) {
  EXPECT_EQ(Acknowledgements::load(std::nullopt),
            Contents::missing("the acknowledgements folder is missing from the build"));
  EXPECT_EQ(Acknowledgements::load(folder_.path()), Contents::missing("the acknowledgements folder is empty"));
  write("README", "no extension");
  EXPECT_EQ(Acknowledgements::load(folder_.path()), Contents::missing("the acknowledgements folder is empty"));
  const auto gone = Acknowledgements::load(folder_.path() / "nowhere");
  EXPECT_EQ(gone.kind, Contents::Case::missing);
  // rfind with position 0 can match only at the start, so this is a prefix test. What follows the
  // colon is left open.
  EXPECT_EQ(gone.reason.rfind("the acknowledgements folder cannot be read: ", 0), 0u) << gone.reason;
}

TEST_F(AcknowledgementsTest, TheProgramsOwnNoticesAreFound) {
  ::setenv("MORVELT_DATA_DIR", (std::filesystem::path(MORVELT_SOURCE_DIR) / "resources").c_str(), 1);
  const auto bundled = Acknowledgements::bundled();
  ASSERT_EQ(bundled.kind, Contents::Case::found);
  EXPECT_TRUE(std::any_of(bundled.notices.begin(), bundled.notices.end(),
                          [](const Acknowledgement& a) { return a.component == "SQLCipher"; }));
  ::setenv("MORVELT_DATA_DIR", (folder_.path() / "no data here").c_str(), 1);
  // The second call must see the changed variable, so bundled() may not keep the folder or the
  // notices from the first call.
  EXPECT_EQ(Acknowledgements::bundled(), Contents::missing("the acknowledgements folder is missing from the build"));
  ::unsetenv("MORVELT_DATA_DIR");
}

TEST(AboutInfo, NoticesAndVersionLine) {
  const auto found = AboutInfo::noticesText(Contents::found({{"A", "one"}, {"b", "two"}}));
  const std::string rule = "────────────────────────────────────────";
  // A blank line separates a heading from its text and one notice from the next; nothing follows
  // the last text.
  EXPECT_EQ(found.text, "── A " + rule + "\n\none\n\n── b " + rule + "\n\ntwo");
  EXPECT_FALSE(found.isDefect);
  const auto missing = AboutInfo::noticesText(Contents::missing("the acknowledgements folder is empty"));
  EXPECT_TRUE(missing.isDefect);
  EXPECT_EQ(missing.text.rfind("⚠︎ the acknowledgements folder is empty.\n\n", 0), 0u) << missing.text;

  EXPECT_EQ(AboutInfo::versionLine("0.1.0", "42"), "version 0.1.0 (42)");
  EXPECT_EQ(AboutInfo::versionLine("0.1.0", ""), "version 0.1.0 (?)");
  EXPECT_EQ(AboutInfo::versionLine().rfind("version " + std::string(AboutInfo::appVersion()) + " (", 0), 0u);
  EXPECT_NE(AboutInfo::appVersion(), "?");

  ::setenv("LANGUAGE", "uk", 1);
  // gettext ignores LANGUAGE while the locale is plain "C", so a UTF-8 locale has to be set before
  // the Ukrainian sentences can appear.
  ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
  EXPECT_EQ(AboutInfo::versionLine("0.1.0", "?"), "версія 0.1.0 (?)");
  EXPECT_EQ(Acknowledgements::load(std::nullopt), Contents::missing("теки з подяками немає у збірці"));
  ::unsetenv("LANGUAGE");
  std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace morvelt::app
