// Live correction on a loaded desktop (TypingRobotDesktopTest.h): a busy loop on every core
// while the typing robot types; no key is lost, no text damaged, and a word left as typed is
// one the log says why. Run alone (the busy loops would load any test beside it).

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>

#include "TypingRobotDesktopTest.h"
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

}  // namespace
}  // namespace morvelt::ui
