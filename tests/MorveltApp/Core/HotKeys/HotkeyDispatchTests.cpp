// Which chords wait for their modifiers to come up and which act at once.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MorveltApp/Core/HotKeys/HotkeyCenter.h"
#include "MorveltApp/Core/HotKeys/HotkeyDispatch.h"
#include "Platform/Base/InMemoryMainLoop.h"
#include "Platform/Keyboard/InMemoryHotkeyRegistrar.h"
#include "Platform/Keyboard/InMemoryModifierState.h"

namespace morvelt::app {
namespace {

using namespace std::chrono_literals;

// Wires a dispatch to an in-memory loop and modifier state, so a test decides when the held keys
// come up. Declaration order matters: release takes loop, and dispatch takes release, so each must
// be built before its user.
class HotkeyDispatchTest : public ::testing::Test {
 protected:
  HotkeyDispatchTest() {
    // Set in the constructor body because log is declared after release and exists only once the
    // member initialisers have run.
    release.note = [this](const LogLine& line) { log.push_back(line.rendered()); };
  }

  HotkeyDispatch::Action record(std::string name) {
    return [this, name = std::move(name)] { ran.push_back(name); };
  }

  InMemoryMainLoop loop;
  InMemoryModifierState modifiers;
  ChordRelease release{loop, [this] { return modifiers.currentFlags(); },
                       [this] { return std::chrono::nanoseconds(loop.now()); }};
  std::vector<std::string> ran;
  std::vector<std::string> log;
  // The actions are matched by position. Each one records its own id's raw value, which lets the
  // table test compare ran with rawValue() and catch two swapped slots.
  HotkeyDispatch dispatch{release,
                          {record("correct"), record("convertAll"), record("undoCorrection"), record("pasteNext"),
                           record("clipboardPanel"), record("transform"), record("neverCorrectWord")}};
};

TEST_F(HotkeyDispatchTest, EachChordRunsItsActionAtOnceOrAfterRelease) {
  struct Row {
    HotkeyID id;
    bool afterRelease;
  };
  const Row rows[] = {
      {HotkeyID::correct, true},           {HotkeyID::undoCorrection, true}, {HotkeyID::clipboardPanel, false},
      {HotkeyID::neverCorrectWord, false}, {HotkeyID::transform, false},     {HotkeyID::convertAll, true},
      {HotkeyID::pasteNext, true},
  };
  // All rows share one dispatch, so each pass has to let its chord finish. One left waiting would
  // make a later transform row be ignored.
  for (const Row& row : rows) {
    EXPECT_EQ(HotkeyDispatch::waitsForRelease(row.id), row.afterRelease) << row.id.rawValue();
    ran.clear();
    modifiers.set(ModifierState::control | ModifierState::option);  // the chord is still held
    dispatch.fire(row.id);
    EXPECT_EQ(ran.empty(), row.afterRelease) << row.id.rawValue();
    modifiers.set(0);
    // Gives a waiting chord time to see the cleared flags and run. For a chord that ran at once,
    // the next check also shows that it does not run a second time.
    loop.advance(10ms);
    EXPECT_EQ(ran, std::vector<std::string>{std::string(row.id.rawValue())}) << row.id.rawValue();
  }
}

TEST_F(HotkeyDispatchTest, TransformIsIgnoredWhileAChordWaitsButThePanelIsNot) {
  modifiers.set(ModifierState::command);
  dispatch.fire(HotkeyID::correct);
  dispatch.fire(HotkeyID::transform);
  dispatch.fire(HotkeyID::clipboardPanel);
  dispatch.fire(HotkeyID::clipboardPanel);
  EXPECT_EQ(ran, (std::vector<std::string>{"clipboardPanel", "clipboardPanel"}));
  EXPECT_EQ(log.back(), "chord.ignored chord=transform waiting=correct");
  modifiers.set(0);
  loop.advance(10ms);
  dispatch.fire(HotkeyID::transform);
  // The transform fired during the wait was dropped, not queued: the single entry here comes from
  // the press after correct had run.
  EXPECT_EQ(ran, (std::vector<std::string>{"clipboardPanel", "clipboardPanel", "correct", "transform"}));
}

TEST_F(HotkeyDispatchTest, TheCentresPressesReachTheDispatch) {
  InMemoryHotkeyRegistrar registrar;
  HotkeyCenter center(registrar, [this](HotkeyID id) { dispatch.fire(id); });
  ASSERT_TRUE(center.registerDefaults({}, {HotkeyID::transform, HotkeyID::correct}).empty());
  const HotkeyBinding t = HotkeyID::transform.defaultBinding();
  EXPECT_TRUE(registrar.press(t.keyCode, t.carbonModifiers));
  // Transform does not wait for release, so the name is there without moving the loop.
  EXPECT_EQ(ran, std::vector<std::string>{"transform"});
}

}  // namespace
}  // namespace morvelt::app
