// What the application says about its build.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>

#include "MorveltApp/Core/Shell/AppDelegate.h"

namespace morvelt::app {
namespace {

TEST(BuildStamp, CommitFirstThenTheExecutablesTimeThenAQuestionMark) {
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
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace morvelt::app
