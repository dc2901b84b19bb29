// The user's small files: the application's folder, reading one whole and replacing one.

#include <gtest/gtest.h>

#include "Platform/Base/TextFile.h"
#include "support/FileText.h"
#include "support/TempHome.h"

namespace morvelt::files {
namespace {

TEST(TextFile, ReplacesAndReadsBackAndAFailedRenameNamesItsCause) {
  const testing::TempHome home;
  const auto folder = applicationFolder("com.morvelt.app");
  ASSERT_TRUE(folder.ok()) << folder.error();
  EXPECT_EQ(*folder, home.dataHome() / "com.morvelt.app");
  for (const char* bad : {"", ".", "..", "a/b"}) EXPECT_FALSE(applicationFolder(bad).ok()) << bad;

  const auto file = *folder / "settings.json";
  EXPECT_EQ(readIfPresent(file).value(), std::nullopt);
  EXPECT_EQ(replace(file, "[1]"), std::nullopt);
  EXPECT_EQ(replace(file, "[2]"), std::nullopt);
  EXPECT_EQ(readIfPresent(file).value(), std::optional<std::string>("[2]"));
  EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp"));

  // A folder with something in it cannot be replaced by a file: the failure says why, and the
  // temporary file does not stay behind.
  const auto occupied = *folder / "occupied";
  std::filesystem::create_directories(occupied / "inside");
  const auto failed = replace(occupied, "x");
  ASSERT_TRUE(failed.has_value());
  EXPECT_EQ(failed->rfind(occupied.string() + ": ", 0), 0u) << *failed;
  EXPECT_EQ(failed->find("Success"), std::string::npos) << *failed;
  EXPECT_FALSE(std::filesystem::exists(occupied.string() + ".tmp"));
  EXPECT_FALSE(readIfPresent(occupied).ok());
}

}  // namespace
}  // namespace morvelt::files
