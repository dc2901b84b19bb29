// Presenting, dwelling, hovering and dismissing a heads-up display plate, against an in-memory
// view, main loop and clock.

#include <gtest/gtest.h>

#include "MorveltApp/Core/Hud/CorrectionHUDController.h"
#include "MorveltApp/Core/Hud/InMemoryCorrectionHUDView.h"
#include "MorveltApp/Core/ScreenRectPrinter.h"
#include "Platform/Base/InMemoryClock.h"
#include "Platform/Base/InMemoryMainLoop.h"
#include "Platform/Session/InMemoryAppearanceSource.h"

namespace morvelt::app {
namespace {

using namespace std::chrono_literals;
using Kind = CorrectionHUDModel::Kind;
using Reason = CorrectionHUDController::DismissReason;

// The plate size is fixed at 200 by 50, so the expected frames below can be worked out by hand.
// The loop drives the dwell timers while the separate clock measures how long the pointer rests,
// so advancing one does not move the other.
class CorrectionHUDControllerTest : public ::testing::Test {
 protected:
  CorrectionHUDModel model(Kind kind) {
    return {kind, "ghbdsn", "привіт", kind == Kind::refused ? "no" : "", HotkeyBinding{6, 0x1800}, std::nullopt};
  }
  void present(Kind kind) { hud.present(model(kind), caret, std::nullopt); }

  InMemoryMainLoop loop;
  InMemoryClock clock;
  InMemoryCorrectionHUDView view;
  InMemoryAppearanceSource desktop;
  AppearanceTraits traits{loop, desktop};
  // Read through a callback, so a change made before present() applies to that plate.
  bool voiceOver = false;
  CorrectionHUDController hud{loop, clock, view, traits, [this] { return voiceOver; }};
  std::vector<Reason> dismissed;
  CaretAnchor caret{ScreenRect{600, 400, 8, 16}, CaretAnchor::Source::boundsForRangeAhead};

  void SetUp() override {
    view.fixedSize = HUDGeometry::Size{200, 50};
    hud.setOnDismiss([this](Reason r) { dismissed.push_back(r); });
  }
};

TEST_F(CorrectionHUDControllerTest, ShowsThePlateUnderTheCaretInTheTraitsStyle) {
  present(Kind::applied);
  ASSERT_TRUE(hud.isVisible());
  // The plate is centred on the caret: 600 + 4 - 100 = 504. The y axis points up, so below the
  // caret means 400 - 6 - 50 = 344, with a gap of 6.
  EXPECT_EQ(view.last().frame, (ScreenRect{504, 344, 200, 50}));
  EXPECT_EQ(view.last().plate.title, "ghbdsn → привіт");
  EXPECT_EQ(view.last().style, SurfaceStyle::hud(false, false));
  EXPECT_TRUE(view.ignoresMouse);

  desktop.set(DesktopAppearance{true, true, std::nullopt, true, false});
  // Lets the appearance change pass through the loop before the next plate picks up its style.
  loop.runPending();
  present(Kind::applied);
  EXPECT_EQ(view.last().style, (SurfaceStyle{1.0, 2, true}));
  EXPECT_EQ(view.last().appearance, (InkAppearance{true, true}));
}

TEST_F(CorrectionHUDControllerTest, StaysForItsKindsDwellThenTellsTheListener) {
  // A running screen reader adds 3 seconds for the hint (12 to 15) and for the refusal (5 to 8).
  const std::tuple<Kind, bool, std::chrono::milliseconds> rows[] = {{Kind::applied, false, 2500ms},
                                                                    {Kind::hint, false, 12000ms},
                                                                    {Kind::hint, true, 15000ms},
                                                                    {Kind::refused, false, 5000ms},
                                                                    {Kind::refused, true, 8000ms}};
  for (const auto& [kind, reader, dwell] : rows) {
    voiceOver = reader;
    dismissed.clear();
    present(kind);
    // Stops one millisecond short and then takes the last one, so a dwell that is off by a
    // millisecond either way fails.
    loop.advance(dwell - 1ms);
    EXPECT_TRUE(hud.isVisible()) << kind << " reader " << reader;
    loop.advance(1ms);
    EXPECT_FALSE(hud.isVisible()) << kind << " reader " << reader;
    EXPECT_FALSE(view.watchingPointer());
    EXPECT_EQ(dismissed, std::vector<Reason>{Reason::dwellExpired});
  }
}

// The hint shown at 0 s would expire at 12 s. It is replaced at 11 s, the check at 13 s is past
// that old deadline, and the new plate ends at 13.5 s, 2.5 s after it appeared.
TEST_F(CorrectionHUDControllerTest, ANewPlateReplacesTheOldOneWithoutADismissal) {
  present(Kind::hint);
  loop.advance(11s);
  present(Kind::applied);
  EXPECT_TRUE(dismissed.empty());
  // The old plate is still hidden in the view, although the listener hears nothing of it.
  EXPECT_EQ(view.hides, 1);
  loop.advance(2s);  // the hint's timer is gone with its plate
  EXPECT_TRUE(hud.isVisible());
  loop.advance(500ms);
  EXPECT_EQ(dismissed, std::vector<Reason>{Reason::dwellExpired});
}

TEST_F(CorrectionHUDControllerTest, DismissTellsTheReasonAndTearDownTellsNothing) {
  present(Kind::applied);
  hud.dismiss(Reason::caretMoved);
  EXPECT_FALSE(hud.isVisible());
  EXPECT_EQ(dismissed, std::vector<Reason>{Reason::caretMoved});
  present(Kind::applied);
  hud.tearDown();
  // A second tear-down with nothing on screen has no effect.
  hud.tearDown();
  EXPECT_EQ(dismissed.size(), 1U);
  loop.advance(10s);
  EXPECT_EQ(dismissed.size(), 1U) << "no dwell timer outlives its plate";
}

// The rest time is checked when the pointer moves, so after each clock step the test repeats the
// move at the same point. The inside point lies within the frame, which spans 504 to 704 across
// and 344 to 394 up.
TEST_F(CorrectionHUDControllerTest, ThePointerRestingOnThePlateMakesItClickable) {
  present(Kind::applied);
  const ScreenPoint inside{550, 370};
  const ScreenPoint outside{100, 100};
  ASSERT_TRUE(view.movePointer(inside));
  clock.advanceMilliseconds(100);
  view.movePointer(inside);
  EXPECT_TRUE(view.ignoresMouse) << "0.1 s is not enough";
  clock.advanceMilliseconds(50);
  view.movePointer(inside);
  EXPECT_FALSE(view.ignoresMouse) << "0.15 s makes it clickable";
  // Leaving takes effect at once and discards the time already collected, so the 149 ms after the
  // return fall short on their own.
  view.movePointer(outside);
  EXPECT_TRUE(view.ignoresMouse);
  // Coming back starts the wait again.
  view.movePointer(inside);
  clock.advanceMilliseconds(149);
  view.movePointer(inside);
  EXPECT_TRUE(view.ignoresMouse);
  hud.tearDown();
  EXPECT_FALSE(view.movePointer(inside)) << "the pointer watch ends with the plate";
}

// A Registration runs its callback when it is dropped, so the counter shows when the controller
// lets go. The four counts stand for expiry, replacement, dismissal, and a call made with no plate
// on screen.
TEST_F(CorrectionHUDControllerTest, WhatIsKeptForAPlateGoesWithItWhicheverWayItEnds) {
  int dropped = 0;
  auto keep = [&] { hud.whileShown(Registration([&] { ++dropped; })); };
  present(Kind::applied);
  keep();
  loop.advance(2500ms);
  EXPECT_EQ(dropped, 1);
  present(Kind::applied);
  keep();
  present(Kind::hint);
  EXPECT_EQ(dropped, 2);
  keep();
  hud.dismiss(Reason::focusChanged);
  EXPECT_EQ(dropped, 3);
  keep();  // nothing shows: dropped at once
  EXPECT_EQ(dropped, 4);
}

TEST_F(CorrectionHUDControllerTest, PlacesOnTheGivenScreenElseTheMainOneElseNowhere) {
  HUDScreen second{{1280, 0, 1920, 1080}, {1280, 0, 1920, 1080}, {}, {}};
  hud.present(model(Kind::applied), CaretAnchor{{1285, 400, 8, 16}, CaretAnchor::Source::lineBounds}, second);
  // Centring would give 1285 + 4 - 100 = 1189, left of this screen's edge at 1280, so the plate
  // moves to 8 inside it.
  EXPECT_EQ(view.last().frame.x, 1288);
  hud.present(model(Kind::applied), CaretAnchor{{1285, 400, 8, 16}, CaretAnchor::Source::lineBounds}, std::nullopt);
  // The same caret without a screen is fitted into the main one, whose right edge is 1280: 1280 -
  // 8 - 200 = 1072.
  EXPECT_EQ(view.last().frame.x, 1072) << "clamped into the main screen";
  view.screenList.clear();
  hud.present(model(Kind::applied), caret, std::nullopt);
  // With no screens at all there is nothing to clamp to, and the plate lands at the fixed corner
  // position 8, 8.
  EXPECT_EQ(view.last().frame, (ScreenRect{8, 8, 200, 50}));
}

}  // namespace
}  // namespace morvelt::app
