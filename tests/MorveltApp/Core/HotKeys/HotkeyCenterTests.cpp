// The chords the desktop holds for the actions: duplicates, refusals, defaults and presses.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "MorveltApp/Core/HotKeys/HotkeyAssignment.h"
#include "MorveltApp/Core/HotKeys/HotkeyCenter.h"
#include "MorveltApp/Core/Settings/InMemorySettings.h"
#include "MorveltApp/Core/UkrainianMessages.h"
#include "Platform/Keyboard/InMemoryHotkeyRegistrar.h"

namespace morvelt::app {
namespace {

using Failure = HotkeyCenter::Failure;

// Both chords share their modifiers and differ only in the key. Control and Option with K is also
// the default chord of correct, which some tests below rely on.
constexpr std::uint32_t kControlOption = HotkeyBinding::control | HotkeyBinding::option;
const HotkeyBinding kCtrlAltK{40, kControlOption};
const HotkeyBinding kCtrlAltJ{38, kControlOption};

// A real HotkeyCenter over an in-memory desktop. The registrar counts calls and plays other
// holders, and fired records the actions that reach the app.
class HotkeyCenterTest : public ::testing::Test {
 protected:
  InMemoryHotkeyRegistrar registrar;
  std::vector<HotkeyID> fired;
  HotkeyCenter center{registrar, [this](HotkeyID id) { fired.push_back(id); }};
};

TEST_F(HotkeyCenterTest, AChordLiveForAnotherActionIsADuplicateAndChangesNothing) {
  ASSERT_EQ(center.registerHotkey(HotkeyID::correct, kCtrlAltK), std::nullopt);
  ASSERT_EQ(center.registerHotkey(HotkeyID::convertAll, kCtrlAltJ), std::nullopt);
  // Taken so that the test can show the duplicate is found in the center's own table, without
  // asking the desktop.
  const int calls = registrar.registerCalls();

  EXPECT_EQ(center.registerHotkey(HotkeyID::convertAll, kCtrlAltK), Failure::duplicate(HotkeyID::correct));
  // The refused action keeps the chord it had before.
  EXPECT_EQ(center.binding(HotkeyID::convertAll), kCtrlAltJ);
  EXPECT_EQ(registrar.registerCalls(), calls);
  // The same key with other modifiers is another chord.
  EXPECT_EQ(center.registerHotkey(HotkeyID::convertAll, HotkeyBinding(40, kControlOption | HotkeyBinding::shift)),
            std::nullopt);
}

TEST_F(HotkeyCenterTest, TheActionsOwnChordAgainIsRegisteredAfresh) {
  ASSERT_EQ(center.registerHotkey(HotkeyID::correct, kCtrlAltK), std::nullopt);
  EXPECT_EQ(center.registerHotkey(HotkeyID::correct, kCtrlAltK), std::nullopt);
  // Renewing an action's own chord gives up the old registration and makes a new one, hence two
  // registrations and one release, with a single chord held at the end.
  EXPECT_EQ(registrar.registerCalls(), 2);
  EXPECT_EQ(registrar.unregisterCalls(), 1);
  EXPECT_EQ(registrar.registered().size(), 1u);
  EXPECT_EQ(center.bindings(), (std::map<HotkeyID, HotkeyBinding>{{HotkeyID::correct, kCtrlAltK}}));
}

TEST_F(HotkeyCenterTest, ARefusedNewChordLeavesTheOldChordLive) {
  ASSERT_EQ(center.registerHotkey(HotkeyID::correct, kCtrlAltK), std::nullopt);
  // Another program holds the chord, so the desktop refuses it. This differs from a duplicate,
  // which the center finds itself.
  registrar.holdElsewhere(kCtrlAltJ.keyCode, kCtrlAltJ.carbonModifiers);

  EXPECT_EQ(center.registerHotkey(HotkeyID::correct, kCtrlAltJ), Failure::carbon(CarbonFailure::alreadyInUse));
  // A new chord is tried while the old one is still held, so a refusal costs the user nothing.
  EXPECT_EQ(center.binding(HotkeyID::correct), kCtrlAltK);
  // Still held at the desktop, and it still fires.
  EXPECT_TRUE(registrar.press(kCtrlAltK.keyCode, kCtrlAltK.carbonModifiers));
  EXPECT_EQ(fired, std::vector<HotkeyID>{HotkeyID::correct});
}

TEST_F(HotkeyCenterTest, TheOldChordIsReleasedOnlyOnceTheNewOneIsHeld) {
  ASSERT_EQ(center.registerHotkey(HotkeyID::correct, kCtrlAltK), std::nullopt);
  ASSERT_EQ(center.registerHotkey(HotkeyID::correct, kCtrlAltJ), std::nullopt);
  // Exactly one registration remains: a successful change must not leave the old chord behind at
  // the desktop.
  EXPECT_EQ(registrar.registered(),
            (std::vector<InMemoryHotkeyRegistrar::Registered>{{kCtrlAltJ.keyCode, kCtrlAltJ.carbonModifiers, 1}}));
  EXPECT_FALSE(registrar.press(kCtrlAltK.keyCode, kCtrlAltK.carbonModifiers));
}

TEST_F(HotkeyCenterTest, TheSameChordRefusedOnRenewalLeavesTheActionWithout) {
  ASSERT_EQ(center.registerHotkey(HotkeyID::correct, kCtrlAltK), std::nullopt);
  // Here the new chord is the old one. Unlike a change to another chord, renewal has to release it
  // first, so a refusal leaves nothing to fall back on.
  registrar.refuseNext(kCtrlAltK.keyCode, kCtrlAltK.carbonModifiers, -50);
  EXPECT_EQ(center.registerHotkey(HotkeyID::correct, kCtrlAltK), Failure::carbon(-50));
  EXPECT_EQ(center.binding(HotkeyID::correct), std::nullopt);
  // Nothing is live, yet there is still a chord to show: shownBinding falls back to the default,
  // while binding reports nullopt.
  EXPECT_EQ(center.shownBinding(HotkeyID::correct), HotkeyID::correct.defaultBinding());
}

TEST_F(HotkeyCenterTest, DefaultsRegisterInCaseOrderAndCollectEveryFailure) {
  // Only the never-correct chord: nothing at all.
  EXPECT_TRUE(center.registerDefaults({}, {HotkeyID::neverCorrectWord}).empty());
  EXPECT_EQ(registrar.registerCalls(), 0);

  // The user gave transform the chord of correct: correct comes first in case order and wins.
  const HotkeyBinding undoChord = HotkeyID::undoCorrection.defaultBinding();
  // Makes the default chord of undoCorrection fail at the desktop, so that the one call below
  // meets both kinds of failure.
  registrar.holdElsewhere(undoChord.keyCode, undoChord.carbonModifiers);
  // The first argument holds the user's own chords and the second the actions to register. Actions
  // without a chord of their own take the default, so correct takes Ctrl+Alt+K and the same chord
  // for transform is then a duplicate.
  const auto failures = center.registerDefaults({{HotkeyID::transform, kCtrlAltK}},
                                                {HotkeyID::correct, HotkeyID::transform, HotkeyID::undoCorrection,
                                                 HotkeyID::clipboardPanel, HotkeyID::neverCorrectWord});
  // One failure doesn't stop the rest: clipboardPanel is registered although two others failed.
  // neverCorrectWord appears neither here nor among the live bindings, since being skipped is not
  // a failure.
  EXPECT_EQ(failures, (std::map<HotkeyID, Failure>{{HotkeyID::transform, Failure::duplicate(HotkeyID::correct)},
                                                   {HotkeyID::undoCorrection, Failure::carbon(-9878)}}));
  EXPECT_EQ(center.bindings(),
            (std::map<HotkeyID, HotkeyBinding>{{HotkeyID::clipboardPanel, HotkeyID::clipboardPanel.defaultBinding()},
                                               {HotkeyID::correct, kCtrlAltK}}));
}

TEST_F(HotkeyCenterTest, ReboundNeverRegistersTheNeverCorrectChord) {
  // nullopt means no failure, not that the chord is live. For this action nothing is registered
  // and the caller still sees success.
  EXPECT_EQ(center.rebound(HotkeyID::neverCorrectWord, kCtrlAltJ), std::nullopt);
  EXPECT_TRUE(center.bindings().empty());
  EXPECT_EQ(center.rebound(HotkeyID::correct, kCtrlAltJ), std::nullopt);
  EXPECT_EQ(center.binding(HotkeyID::correct), kCtrlAltJ);
}

TEST_F(HotkeyCenterTest, OnlyTheSevenActionNumbersFire) {
  // The valid numbers run from 1 to 7. The two just outside that range and a large one are dropped
  // without a call to the handler.
  for (std::uint32_t id : {0u, 8u, 0xFFFFu}) center.fired(id);
  EXPECT_TRUE(fired.empty());
  // Fires although no chord is registered: the center goes by the number alone and doesn't look
  // for a live binding.
  center.fired(4);
  EXPECT_EQ(fired, std::vector<HotkeyID>{HotkeyID::neverCorrectWord});
}

TEST_F(HotkeyCenterTest, UnregisteringReleasesAtTheDesktop) {
  ASSERT_EQ(center.registerHotkey(HotkeyID::correct, kCtrlAltK), std::nullopt);
  ASSERT_EQ(center.registerHotkey(HotkeyID::transform, kCtrlAltJ), std::nullopt);
  center.unregister(HotkeyID::pasteNext);  // not live: nothing
  // Unregistering an action without a live chord makes no call to the desktop.
  EXPECT_EQ(registrar.unregisterCalls(), 0);
  center.unregisterAll();
  EXPECT_TRUE(registrar.registered().empty());
  EXPECT_TRUE(center.bindings().empty());
}

TEST_F(HotkeyCenterTest, SuspendingLetsGoAtTheDesktopUntilTheLastHandleIsDropped) {
  ASSERT_EQ(center.registerHotkey(HotkeyID::correct, kCtrlAltK), std::nullopt);
  {
    Registration outer = center.suspend();
    Registration inner = center.suspend();
    // Suspension is counted by handles: dropping the inner one changes nothing while the outer one
    // lives, and the end of the scope drops the last.
    EXPECT_TRUE(registrar.suspended());
    EXPECT_FALSE(registrar.press(kCtrlAltK.keyCode, kCtrlAltK.carbonModifiers));
    inner.reset();
    EXPECT_TRUE(registrar.suspended());
  }
  EXPECT_FALSE(registrar.suspended());
  EXPECT_TRUE(registrar.press(kCtrlAltK.keyCode, kCtrlAltK.carbonModifiers));
  // The center keeps its bindings through a suspension, so the chords work again without being
  // registered by the caller.
  EXPECT_EQ(center.binding(HotkeyID::correct), kCtrlAltK);
}

TEST_F(HotkeyCenterTest, FailureMessagesNameTheHolderOrTheStatus) {
  EXPECT_EQ(Failure::duplicate(HotkeyID::correct).message(), "This chord is already assigned to: Correct the layout");
  EXPECT_EQ(Failure::carbon(-9878).message(), "The system refused to register it (-9878)");
  // Switches the messages to Ukrainian from here on, so the English checks have to come first.
  const test::UkrainianMessages ukrainian;
  // Stops here if the translation didn't load, as the comparisons below would then fail for a
  // misleading reason.
  ASSERT_TRUE(ukrainian.ok());
  EXPECT_EQ(Failure::duplicate(HotkeyID::correct).message(), "Це поєднання вже призначено дії: Виправити розкладку");
  EXPECT_EQ(Failure::carbon(-9878).message(), "Система не дала його зареєструвати (-9878)");
}

// What the recording windows do with a recorded chord.
class HotkeyAssignmentTest : public HotkeyCenterTest {
 protected:
  // Settings kept in memory and built anew for each test, so the overrides of one test can't reach
  // the next.
  Settings settings{std::make_shared<InMemorySettings>(), layout::AggressivenessLevel::balanced(),
                    Settings::standardRetentionCeiling()};
};

TEST_F(HotkeyAssignmentTest, ARefusedChordIsNotStoredAndTheOldOneStays) {
  // Assigning registers the chord first and stores it only if that succeeded, so the settings
  // don't name a chord the desktop refused.
  ASSERT_EQ(HotkeyAssignment::assign(center, settings, HotkeyID::correct, kCtrlAltJ), std::nullopt);
  EXPECT_EQ(settings.binding(HotkeyID::correct), kCtrlAltJ);

  const HotkeyBinding taken{45, kControlOption};
  registrar.holdElsewhere(taken.keyCode, taken.carbonModifiers);
  EXPECT_EQ(HotkeyAssignment::assign(center, settings, HotkeyID::correct, taken),
            Failure::carbon(CarbonFailure::alreadyInUse));
  EXPECT_EQ(settings.binding(HotkeyID::correct), kCtrlAltJ);
  EXPECT_EQ(center.binding(HotkeyID::correct), kCtrlAltJ);

  // A duplicate is refused in the same way. transform had no chord of its own, so it must not gain
  // an override from the failed attempt.
  EXPECT_EQ(HotkeyAssignment::assign(center, settings, HotkeyID::transform, kCtrlAltJ),
            Failure::duplicate(HotkeyID::correct));
  EXPECT_TRUE(settings.hotkeyOverrides().count(HotkeyID::transform) == 0);
}

TEST_F(HotkeyAssignmentTest, ResettingGoesBackToTheDefaultOnlyWhenItIsHeld) {
  ASSERT_EQ(HotkeyAssignment::assign(center, settings, HotkeyID::correct, kCtrlAltJ), std::nullopt);
  const HotkeyBinding standard = HotkeyID::correct.defaultBinding();
  // The default can be taken by another program in the meantime, so going back to it can fail like
  // any other change.
  registrar.holdElsewhere(standard.keyCode, standard.carbonModifiers);
  EXPECT_NE(HotkeyAssignment::reset(center, settings, HotkeyID::correct), std::nullopt);
  // After a failed reset the user's override is still stored.
  EXPECT_EQ(settings.binding(HotkeyID::correct), kCtrlAltJ);
  registrar.releaseElsewhere(standard.keyCode, standard.carbonModifiers);
  EXPECT_EQ(HotkeyAssignment::reset(center, settings, HotkeyID::correct), std::nullopt);
  // A successful reset removes the override and doesn't store the default as one.
  EXPECT_TRUE(settings.hotkeyOverrides().empty());
  EXPECT_EQ(center.binding(HotkeyID::correct), standard);
}

TEST_F(HotkeyAssignmentTest, TheNeverCorrectChordIsStoredWithoutRegistering) {
  EXPECT_EQ(HotkeyAssignment::assign(center, settings, HotkeyID::neverCorrectWord, kCtrlAltJ), std::nullopt);
  EXPECT_EQ(settings.binding(HotkeyID::neverCorrectWord), kCtrlAltJ);
  // The chord is kept in the settings alone; the desktop is never asked for it.
  EXPECT_EQ(registrar.registerCalls(), 0);
}

}  // namespace
}  // namespace morvelt::app
