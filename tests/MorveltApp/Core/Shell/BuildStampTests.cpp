// What the application says about its build.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "MorveltApp/Core/Shell/AppDelegate.h"

namespace morvelt::app {
namespace {

TEST(BuildStamp, CommitFirstThenTheExecutablesTimeInTheInterfacesLanguageThenAQuestionMark) {
  const auto file = std::filesystem::temp_directory_path() / "morvelt-stamp-probe";
  { std::ofstream(file) << "x"; }
  // 5 March, 09:07 local time.
  std::tm when{};
  when.tm_year = 2024 - 1900;
  when.tm_mon = 2;
  when.tm_mday = 5;
  when.tm_hour = 9;
  when.tm_min = 7;
  when.tm_isdst = -1;
  const std::time_t t = std::mktime(&when);
  const timespec times[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

  EXPECT_EQ(AppDelegate::buildStamp(std::string("abc1234"), file), "abc1234");
  EXPECT_EQ(AppDelegate::buildStamp(std::string(""), file), "5 Mar 09:07");
  EXPECT_EQ(AppDelegate::buildStamp(std::nullopt, file), "5 Mar 09:07");
  EXPECT_EQ(AppDelegate::buildStamp(std::nullopt, file.string() + "-missing"), "?");
  // The month in the language of the interface.
  EXPECT_EQ(AppDelegate::buildStamp(std::nullopt, file, "uk"), "5 бер. 09:07");
  std::filesystem::remove(file);
}

TEST(BuildStamp, TheBuildKnowsItsNumberAndCommit) {
  // In a git checkout the build counts the commits and takes the commit's hash.
  if (!std::filesystem::exists(std::filesystem::path(MORVELT_SOURCE_DIR) / ".git")) GTEST_SKIP() << "no git history";
  const std::string number = AppDelegate::appBuild();
  EXPECT_FALSE(number.empty());
  EXPECT_TRUE(std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) << number;
  EXPECT_EQ(AppDelegate::buildStamp().size(), 7u) << AppDelegate::buildStamp();
}

}  // namespace
}  // namespace morvelt::app
