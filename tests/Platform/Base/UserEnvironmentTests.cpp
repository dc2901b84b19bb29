// The variables the program sets for itself alone: this process sees the program's values, the
// programs it starts get the user's (or none, where the user had none).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/Base/UserEnvironment.h"

namespace morvelt {
namespace {

TEST(UserEnvironment, TheProgramsItStartsGetTheUsersValues) {
  ::setenv("MORVELT_TEST_USERS_OWN", "the user's", 1);
  ::unsetenv("MORVELT_TEST_UNSET_BY_USER");
  ::setenv("MORVELT_TEST_UNTOUCHED", "as it is", 1);
  UserEnvironment::setForThisProcess("MORVELT_TEST_USERS_OWN", "the program's");
  UserEnvironment::setForThisProcess("MORVELT_TEST_UNSET_BY_USER", "1");
  // Set again: what the user had stays what the user had.
  UserEnvironment::setForThisProcess("MORVELT_TEST_USERS_OWN", "the program's, again");

  EXPECT_STREQ(std::getenv("MORVELT_TEST_USERS_OWN"), "the program's, again");
  EXPECT_STREQ(std::getenv("MORVELT_TEST_UNSET_BY_USER"), "1");
  const std::vector<std::string> entries = UserEnvironment::entries();
  const auto has = [&](const std::string& entry) {
    return std::find(entries.begin(), entries.end(), entry) != entries.end();
  };
  const auto named = [&](const std::string& name) {
    return std::count_if(entries.begin(), entries.end(),
                         [&](const std::string& e) { return e.starts_with(name + "="); });
  };
  EXPECT_TRUE(has("MORVELT_TEST_USERS_OWN=the user's"));
  EXPECT_EQ(named("MORVELT_TEST_USERS_OWN"), 1);
  EXPECT_EQ(named("MORVELT_TEST_UNSET_BY_USER"), 0);
  EXPECT_TRUE(has("MORVELT_TEST_UNTOUCHED=as it is"));
  ::unsetenv("MORVELT_TEST_USERS_OWN");
  ::unsetenv("MORVELT_TEST_UNSET_BY_USER");
  ::unsetenv("MORVELT_TEST_UNTOUCHED");
}

}  // namespace
}  // namespace morvelt
