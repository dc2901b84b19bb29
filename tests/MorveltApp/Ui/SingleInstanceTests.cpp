/*
 * Claims a folder to decide which copy of a program runs. The first test claims one folder three
 * times: the second claim must reach the first one's callback, and the third becomes primary once
 * the block has destroyed both earlier ones. The other test offers a folder that everyone may
 * write to and expects the claim to fail.
 */
#include "MorveltApp/Ui/Shell/SingleInstance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "MorveltApp/Ui/UiTestApplication.h"
#include "support/TempFolder.h"

namespace morvelt::ui {
namespace {

TEST(SingleInstanceTest, TheFirstClaimRunsALaterOneTellsItAndTheLockGoesWithIt) {
  test::uiTestApplication();
  testing::TempFolder root;
  const auto folder = root.path() / "morvelt";
  int shows = 0;
  {
    auto first = SingleInstance::claim(folder, [&] { ++shows; });
    ASSERT_EQ(first->role(), SingleInstance::Role::primary);
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    auto second = SingleInstance::claim(folder, [] { ADD_FAILURE() << "the second copy is never shown"; });
    EXPECT_EQ(second->role(), SingleInstance::Role::secondary);
    EXPECT_TRUE(second->told());
    // Pumps events until the callback has run; 50 rounds without it fail the check below.
    for (int i = 0; i < 50 && shows == 0; ++i) test::runQueuedEvents();
    EXPECT_EQ(shows, 1);
  }
  // The first copy ended: the next start runs.
  auto next = SingleInstance::claim(folder, [] {});
  EXPECT_EQ(next->role(), SingleInstance::Role::primary);
}

TEST(SingleInstanceTest, AFolderOthersCanWriteIntoIsNotTrusted) {
  test::uiTestApplication();
  testing::TempFolder root;
  const auto folder = root.path() / "shared";
  ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
  // The umask cuts mkdir's mode (022 would leave 0755), so chmod sets the write bits.
  ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
  auto instance = SingleInstance::claim(folder, [] {});
  EXPECT_EQ(instance->role(), SingleInstance::Role::failed);
}

}  // namespace
}  // namespace morvelt::ui
