// Live correction on a loaded desktop (TypingRobotDesktopTest.h): a busy loop on every core, or
// other desktops at work on the machine (tests/support/LoadedDesktop.h: X servers with their
// typists, redrawn windows, accessibility clients, memory and disk), while the typing robot
// types; no key is lost, doubled or moved, no text damaged, and a word left as typed is one the
// log says why. Run alone (the load would weigh on any test beside it).
//
// Typed on the core keyboard, as a physical keyboard types, in fast bursts beside busy loops at
// twice the cores, the next word's keys go down while the last word is being replaced: those keys
// came back after later ones (a key the server sent to the hold as it ended was given back after
// keys typed on), or the word they began was read without them (the layout the program locked for
// a moment to type seemed the user's new layout, which drops the word being typed).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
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

class TypingRobotOnTheCoreKeyboardLoadX11 : public TypingRobotDesktopTest {
 protected:
  void SetUp() override {
    startDesktop({"plain"});
    startProgramAndRobot(true);
  }
};

TEST_F(TypingRobotOnTheCoreKeyboardLoadX11, FastBurstsBesideBusyLoopsAtTwiceTheCoresKeepEveryKeyAndEveryWordWhole) {
  // Held-out Ukrainian and Russian sentences, in turn.
  const auto all = testing::loadSentences(std::filesystem::path(MORVELT_SOURCE_DIR) / "tests" / "fixtures" / "typing" /
                                          "heldout-sentences.tsv");
  std::vector<testing::Sentence> uk, ru, sentences;
  for (const auto& s : all) {
    if (s.language == "uk") uk.push_back(s);
    if (s.language == "ru") ru.push_back(s);
  }
  for (std::size_t i = 0; sentences.size() < 36 && i < std::min(uk.size(), ru.size()); ++i) {
    sentences.push_back(uk[i]);
    sentences.push_back(ru[i]);
  }
  const auto trials = prepare(sentences);
  const testing::CpuHogs hogs(2 * static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
  std::mt19937 random(12);
  for (const auto& trial : trials) typeAndCheck(trial, TypingRobot::Timing::fast(), random);
}

}  // namespace
}  // namespace morvelt::ui
