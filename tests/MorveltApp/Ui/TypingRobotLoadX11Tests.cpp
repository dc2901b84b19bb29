// Live correction on a loaded desktop (TypingRobotDesktopTest.h): a busy loop on every core, or
// other desktops at work on the machine (tests/support/LoadedDesktop.h: X servers with their
// typists, redrawn windows, accessibility clients, memory and disk), while the typing robot
// types; no key is lost, doubled or moved, no text damaged, and a word left as typed is one the
// log says why. Run alone (the load would weigh on any test beside it).

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>

#include "TypingRobotDesktopTest.h"
#include "support/LoadedDesktop.h"
#include "support/Process.h"

namespace morvelt::ui {
namespace {

using TypingRobotLoadX11 = TypingRobotDesktopTest;

TEST_F(TypingRobotLoadX11, BesideABusyLoopOnEveryCoreNoKeyIsLostAndNoTextDamaged) {
  const auto trials = prepare({{"uk", "привіт світ"},
                               {"uk", "сьогодні гарна погода"},
                               {"ru", "Доступно две стратегии"},
                               {"uk", "Це працює так"},
                               {"ru", "привет мир как дела"}});
  const testing::CpuHogs hogs(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
  std::mt19937 random(9);
  for (const auto& trial : trials) typeAndCheck(trial, TypingRobot::Timing::human(), random);
}

TEST_F(TypingRobotLoadX11, BesideOtherDesktopsAtWorkNoKeyIsDoubledLostOrMoved) {
  const auto trials = prepare({{"uk", "привіт світ як справи"},
                               {"ru", "Доступно две стратегии"},
                               {"uk", "сьогодні гарна погода"},
                               {"ru", "привет мир как дела"}});
  testing::LoadedDesktopOptions load;
  load.desktops = 3;
  load.megabytesEach = 128;
  auto loaded = testing::LoadedDesktop::start(load);
  ASSERT_TRUE(loaded) << loaded.error();
  std::mt19937 random(10);
  for (const auto& trial : trials) typeAndCheck(trial, TypingRobot::Timing::human(), random);
}

}  // namespace
}  // namespace morvelt::ui
