/*
 * Checks the values that decide what the menu bar shows: the state resolved from readiness, secure
 * input, pause and policy, the short flash laid over its icon, and the timed pause. These take the
 * time as an argument, so the tests step over exact limits without waiting. A last test asks for
 * permissions through an in-memory platform.
 */
#include <gtest/gtest.h>

#include "KeyTapCore/KeyTapPermissions.h"
#include "KeyTapCore/MenubarState.h"
#include "Platform/Session/InMemoryInputPermissions.h"

using namespace morvelt;
using namespace morvelt::keytap;

TEST(MenubarState, ResolvesByPriority) {
  struct Row {
    bool ready;
    std::optional<std::string> holder;
    bool paused;
    AppPolicyBits policy;
    MenubarState expected;
    std::string_view icon;
  };
  // The first row sets every condition at once and the system's pause wins. Not being ready then
  // beats a user's pause. An empty holder name still counts as a holder but is dropped from the
  // state, and manualOnly by itself does not change the icon.
  const Row rows[] = {
      {false, "KeePassXC", true, AppPolicyBits::excluded, MenubarState::pausedBySystem("KeePassXC"), "lock.fill"},
      {true, "", false, {}, MenubarState::pausedBySystem(std::nullopt), "lock.fill"},
      {false, std::nullopt, true, {}, MenubarState::notReady(), "exclamationmark.triangle"},
      {true, std::nullopt, false, AppPolicyBits(0x41), MenubarState::pausedByUser(), "pause.circle"},
      {true, std::nullopt, true, {}, MenubarState::pausedByUser(), "pause.circle"},
      {true, std::nullopt, false, AppPolicyBits::manualOnly, MenubarState::active(), "morvelt.menubar"},
  };
  for (const Row& row : rows) {
    const auto state = MenubarState::resolve(row.ready, row.holder, row.paused, row.policy);
    EXPECT_EQ(state, row.expected) << row.icon;
    EXPECT_EQ(state.symbolName(), row.icon);
    EXPECT_EQ(state.usesBundledArtwork(), row.expected == MenubarState::active());
  }
}

TEST(CorrectionFlash, LightsForSevenTenthsOfASecondOverTheActiveIconOnly) {
  const std::uint64_t t = 50'000'000'000;
  CorrectionFlash flash;
  EXPECT_FALSE(flash.isLit(t));
  flash.fired(t);
  EXPECT_TRUE(flash.isLit(t + 699'000'000));
  EXPECT_FALSE(flash.isLit(t + 700'000'000));
  // What comes back is the time left, not a point in time: 700 ms less the 200 ms gone is 500 ms.
  EXPECT_EQ(flash.expiry(t + 200'000'000), 500'000'000u);
  EXPECT_FALSE(flash.expiry(t + 700'000'000).has_value());
  flash.fired(t + 600'000'000);
  // The second firing at 600 ms moves the end to 1300 ms, so 1000 ms is lit although the first
  // window closed at 700 ms.
  EXPECT_TRUE(flash.isLit(t + 1'000'000'000)) << "a new correction restarts the window";

  EXPECT_EQ(CorrectionFlash::symbol(MenubarState::active(), true), "checkmark");
  EXPECT_EQ(CorrectionFlash::symbol(MenubarState::active(), false), "morvelt.menubar");
  // A paused icon must not be hidden by the tick, so the flash changes nothing there.
  EXPECT_EQ(CorrectionFlash::symbol(MenubarState::pausedByUser(), true), "pause.circle");
  EXPECT_TRUE(CorrectionFlash::usesBundledArtwork(MenubarState::active(), false));
  EXPECT_FALSE(CorrectionFlash::usesBundledArtwork(MenubarState::active(), true));
  EXPECT_FALSE(CorrectionFlash::usesBundledArtwork(MenubarState::notReady(), false));
  flash.clear();
  EXPECT_FALSE(flash.isLit(t));
}

TEST(PauseState, TimedAndIndefinitePauses) {
  const auto pause = PauseState::forDefaultDuration(1'000);
  // The default length is 900'000, added to the start at 1'000. The end itself no longer counts as
  // paused.
  EXPECT_EQ(pause, PauseState::untilTime(901'000));
  EXPECT_TRUE(pause.isPaused(900'999));
  EXPECT_FALSE(pause.isPaused(901'000));
  EXPECT_EQ(pause.remaining(900'000), 1'000);
  EXPECT_FALSE(pause.remaining(901'000).has_value());
  EXPECT_TRUE(PauseState::indefinite().isPaused(0));
  // An indefinite pause has no remaining time, just like one that has run out, so a missing value
  // does not mean that input is running.
  EXPECT_FALSE(PauseState::indefinite().remaining(0).has_value());
  EXPECT_FALSE(PauseState::off().isPaused(0));
  EXPECT_EQ(PauseState(), PauseState::off());
}

TEST(KeyTapPermissions, AsksThePlatform) {
  InMemoryInputPermissions system;
  system.accessibility = false;
  system.post = false;
  system.grantOnRequest = true;
  KeyTapPermissions permissions(system);
  EXPECT_FALSE(permissions.axTrusted());
  EXPECT_FALSE(permissions.openAccessibilityPane());
  EXPECT_EQ(system.accessibilityPrompts, 1);
  EXPECT_FALSE(permissions.canPostEvents());
  EXPECT_TRUE(permissions.requestPostEventAccess());
  // The answer changes after the granted request, so an earlier refusal must not stick.
  EXPECT_TRUE(permissions.canPostEvents());
}
