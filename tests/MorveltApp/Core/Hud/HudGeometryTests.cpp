// Where the heads-up display goes against the caret: below it, above it near the bottom of the
// screen, clamped inside the visible frame, clear of a camera housing.

#include <gtest/gtest.h>

#include "MorveltApp/Core/Hud/HUDGeometry.h"
#include "MorveltApp/Core/ScreenRectPrinter.h"

namespace morvelt::app {
namespace {

// Rectangles have their origin at the bottom left, so below the caret means a smaller y. In the
// first row x is the caret's middle less half the plate, 604 - 100 = 504, and y is 400 - 6 - 50 =
// 344.
TEST(HUDGeometry, PlacesThePlateAgainstTheCaret) {
  const ScreenRect screen{0, 0, 1280, 776};  // a 24-point panel at the top of a 1280x800 screen
  const HUDGeometry::Size plate{200, 50};
  struct Row {
    const char* name;
    HUDGeometry::Size hud;
    ScreenRect caret;
    ScreenRect visible;
    std::optional<ScreenRect> notch;
    ScreenRect expected;
  };
  // A caret at y 64 gives exactly 8, the lowest y allowed, while one at 40 would give -16 and so
  // flips above: 40 + 16 + 6 = 62. Where the plate cannot fit, the left and bottom limits win,
  // hence x 8 and not 1280 - 8 - 1400 = -128.
  const Row rows[] = {
      {"centred below the caret, 6 under it", plate, {600, 400, 8, 16}, screen, {}, {504, 344, 200, 50}},
      {"no room below: 6 above the caret", plate, {600, 40, 8, 16}, screen, {}, {504, 62, 200, 50}},
      {"just room below stays below", plate, {600, 64, 8, 16}, screen, {}, {504, 8, 200, 50}},
      {"left edge: 8 inside", plate, {10, 400, 8, 16}, screen, {}, {8, 344, 200, 50}},
      {"right edge: 8 inside", plate, {1275, 400, 8, 16}, screen, {}, {1072, 344, 200, 50}},
      {"under the top panel: pushed down 8 inside", plate, {600, 790, 8, 16}, screen, {}, {504, 718, 200, 50}},
      {"wider than the screen: pinned 8 from the left", {1400, 50}, {600, 400, 8, 16}, screen, {}, {8, 344, 1400, 50}},
      {"a zero-size anchor (pointer)", plate, {300, 300, 0, 0}, screen, {}, {200, 244, 200, 50}},
      {"second screen to the right", plate, {1500, 400, 2, 18}, {1280, 0, 1920, 1080}, {}, {1401, 344, 200, 50}},
      {"no screen: from an empty frame at 8 from the origin", plate, {600, 400, 8, 16}, {}, {}, {8, 8, 200, 50}},
      {"under the camera housing: 8 below it",
       plate,
       {640, 960, 8, 16},
       {0, 0, 1512, 982},
       ScreenRect{600, 950, 300, 32},
       {544, 892, 200, 50}},
      {"beside the housing: unmoved",
       plate,
       {100, 960, 8, 16},
       {0, 0, 1512, 982},
       ScreenRect{600, 950, 300, 32},
       {8, 904, 200, 50}},
  };
  // In the housing row y 904 would put the plate's top at 954, over the housing's lower edge at
  // 950, so it drops to 950 - 8 - 50 = 892.
  for (const auto& r : rows) EXPECT_EQ(HUDGeometry::place(r.hud, r.caret, r.visible, r.notch), r.expected) << r.name;
}

TEST(HUDGeometry, TheHousingLiesBetweenTheTwoTopAreas) {
  // The gap runs from the left area's right edge, 0 + 600, to the right area's left edge, 900.
  EXPECT_EQ(HUDGeometry::notch(ScreenRect{0, 950, 600, 32}, ScreenRect{900, 950, 612, 32}),
            (ScreenRect{600, 950, 300, 32}));
  EXPECT_EQ(HUDGeometry::notch(std::nullopt, ScreenRect{900, 950, 612, 32}), std::nullopt);
  // Areas that touch at x 600 leave no width between them, which counts as no housing.
  EXPECT_EQ(HUDGeometry::notch(ScreenRect{0, 950, 600, 32}, ScreenRect{600, 950, 612, 32}), std::nullopt);
}

TEST(HUDGeometry, FlipsTopLeftRectanglesAtThePrimaryScreen) {
  // The height is subtracted too, because the origin moves from the top edge to the bottom one:
  // 900 - 200 - 16 = 684.
  EXPECT_EQ(HUDGeometry::toBottomLeft({100, 200, 8, 16}, 900), (ScreenRect{100, 684, 8, 16}));
  EXPECT_EQ(HUDGeometry::toBottomLeft({100, 200, 8, 16}, 0), (ScreenRect{100, -216, 8, 16}));
}

}  // namespace
}  // namespace morvelt::app
