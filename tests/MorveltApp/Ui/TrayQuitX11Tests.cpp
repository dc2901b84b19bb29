// Quit from the tray menu while other clients copy, on a headless desktop with a tray host: the
// menu opened from the icon, its last row ("Quit") chosen with the keyboard, copies arriving under
// the open menu, then Return. The program ends with status 0 each time; the benchmark makes ten
// such tries and counts them.

#include <gtest/gtest.h>

#include "TrayQuitScene.h"

namespace morvelt::ui {
namespace {

using namespace std::chrono_literals;

TEST(TrayQuitX11, QuitFromTheMenuEndsTheProgramWhileCopiesArrive) {
  auto started = TrayQuitScene::start();
  ASSERT_TRUE(started) << started.error();
  auto& scene = *started.value();
  for (const auto interval : {100ms, 30ms}) {
    SCOPED_TRACE("a copy every " + std::to_string(interval.count()) + " ms");
    const auto quit = scene.quitThroughTheMenu(interval);
    ASSERT_EQ(quit.failure, "");
    EXPECT_GE(quit.copiesUnderTheMenu, 5);
    EXPECT_TRUE(quit.ended) << scene.log();
    EXPECT_EQ(quit.exitStatus, 0) << scene.log();
  }
}

}  // namespace
}  // namespace morvelt::ui
