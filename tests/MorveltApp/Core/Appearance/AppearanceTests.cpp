// The display options, the surface styles and the palette.

#include <gtest/gtest.h>

#include "MorveltApp/Core/Appearance/AppearanceTraits.h"
#include "MorveltApp/Core/Appearance/Ink.h"
#include "MorveltApp/Core/Appearance/SurfaceStyle.h"
#include "Platform/Base/InMemoryMainLoop.h"
#include "Platform/Session/InMemoryAppearanceSource.h"

namespace morvelt::app {
namespace {

TEST(AppearanceTraits, ReadsTheDesktopAndTreatsWhatItLeavesOpenAsOff) {
  InMemoryMainLoop loop;
  // The fields stand for dark, contrast, reduced motion, reduced transparency and screen reader,
  // in that order. The first four may be left open, and an open one must read as false.
  InMemoryAppearanceSource source(DesktopAppearance{true, std::nullopt, true, std::nullopt, true});
  AppearanceTraits traits(loop, source);
  EXPECT_TRUE(traits.dark());
  EXPECT_FALSE(traits.increaseContrast());
  EXPECT_TRUE(traits.reduceMotion());
  EXPECT_FALSE(traits.reduceTransparency());
  EXPECT_TRUE(traits.voiceOver());
}

TEST(AppearanceTraits, TellsItsOneListenerOfRealChangesOnTheMainLoop) {
  InMemoryMainLoop loop;
  InMemoryAppearanceSource source;
  AppearanceTraits traits(loop, source);
  int first = 0;
  int second = 0;
  traits.setOnChange([&] { ++first; });
  traits.setOnChange([&] { ++second; });  // the last one set is the listener

  // Equal to what the source already holds, so the listener must not be called even though a
  // notice was sent.
  source.set(DesktopAppearance{});  // a notice that changes nothing
  loop.runPending();
  EXPECT_EQ(second, 0);

  source.set(DesktopAppearance{std::nullopt, true, std::nullopt, std::nullopt, false});
  EXPECT_FALSE(traits.increaseContrast()) << "read on the main loop, not on the notifying thread";
  // The new values are taken over here, when the loop runs its queued work, and the listener is
  // called at that moment too.
  loop.runPending();
  EXPECT_TRUE(traits.increaseContrast());
  EXPECT_EQ(second, 1);
  EXPECT_EQ(first, 0);

  // Reduce motion takes part in the change test like the others.
  source.set(DesktopAppearance{std::nullopt, true, true, std::nullopt, false});
  loop.runPending();
  // Only reduce motion differs from the previous state, so a comparison that left it out would
  // keep the count at one.
  EXPECT_EQ(second, 2);
}

TEST(AppearanceTraits, AReaderOfItsOwnAnswersAndNoticesAfterTheTraitsGoAreHarmless) {
  InMemoryMainLoop loop;
  InMemoryAppearanceSource source(DesktopAppearance{true, std::nullopt, std::nullopt, std::nullopt, false});
  {
    // A reader passed in replaces the source for the values: the source says dark, yet the traits
    // answer light with increased contrast.
    AppearanceTraits fixed(loop, source, [] { return AppearanceTraits::Options{false, true, true, false, false}; });
    EXPECT_FALSE(fixed.dark());
    EXPECT_TRUE(fixed.increaseContrast());
    // This notice arrives while the traits exist, but the loop has not run when they are
    // destroyed. The next one is sent after they are gone. Running the loop must touch the
    // destroyed object for neither.
    source.set(DesktopAppearance{true, true, std::nullopt, std::nullopt, false});
  }
  source.set(DesktopAppearance{false, std::nullopt, std::nullopt, std::nullopt, false});
  EXPECT_NO_FATAL_FAILURE(loop.runPending());
}

TEST(SurfaceStyle, FollowsReduceTransparencyAndIncreaseContrast) {
  struct Row {
    bool hud, reduceTransparency, increaseContrast;
    SurfaceStyle expected;
  };
  // The first value falls to 0.96 only for the heads-up display with both options off; the card
  // stays at 1.0 throughout. In the rows with increased contrast the second value goes from 1 to 2
  // and the flag turns on.
  const Row rows[] = {
      {false, false, false, {1.0, 1, false}}, {false, true, false, {1.0, 1, false}},
      {false, false, true, {1.0, 2, true}},   {true, false, false, {0.96, 1, false}},
      {true, true, false, {1.0, 1, false}},   {true, true, true, {1.0, 2, true}},
  };
  for (const auto& r : rows) {
    const auto style = r.hud ? SurfaceStyle::hud(r.reduceTransparency, r.increaseContrast)
                             : SurfaceStyle::card(r.reduceTransparency, r.increaseContrast);
    EXPECT_EQ(style, r.expected) << "hud " << r.hud << " rt " << r.reduceTransparency << " ic " << r.increaseContrast;
  }
}

TEST(Ink, AccentAndTintsFollowTheAppearance) {
  EXPECT_EQ(Ink::accent({true, false}), (InkColor{0.639, 0.749, 0.545, 1}));
  EXPECT_EQ(Ink::accent({false, false}), (InkColor{0.369, 0.439, 0.306, 1}));
  EXPECT_EQ(Ink::accent({true, true}), Ink::accent({true, false})) << "no separate high-contrast accent";
  // The tint is the accent itself with a lower alpha, so a changed accent carries over to it.
  EXPECT_EQ(Ink::fieldTint({true, false}), Ink::accent({true, false}).withAlpha(0.25));
  EXPECT_DOUBLE_EQ(Ink::addedMark({true, false}).alpha, 0.45);
  EXPECT_NE(Ink::addedMark({true, false}), Ink::addedMark({false, false}));
  EXPECT_DOUBLE_EQ(Ink::dim({false, false}).alpha, 0.62);
}

// Text must read on the heads-up display's fill, opaque (no compositor) or at 0.96 over the
// lightest or darkest window behind it.
TEST(Ink, TextReadsOnTheHudFillInEveryAppearance) {
  for (bool dark : {false, true}) {
    for (bool contrast : {false, true}) {
      const InkAppearance a{dark, contrast};
      // Black and white are the extremes a window behind can have, so together with the two loops
      // above this checks eight cases.
      for (const InkColor behind : {InkColor{0, 0, 0, 1}, InkColor{1, 1, 1, 1}}) {
        // Works out the colour really seen: 96 percent surface and 4 percent backdrop. The inks
        // are laid over that fill before measuring, because a translucent ink has no contrast of
        // its own.
        const InkColor fill = Ink::over(Ink::surface(a).withAlpha(0.96), behind);
        const double text = Ink::contrast(Ink::over(Ink::text(a), fill), fill);
        const double muted = Ink::contrast(Ink::over(Ink::muted(a), fill), fill);
        EXPECT_GE(text, 7.0) << "dark " << dark << " contrast " << contrast;
        // Muted text may drop to 4.5 normally, but with increased contrast it must meet the same
        // 7.0 as the main text.
        EXPECT_GE(muted, contrast ? 7.0 : 4.5) << "dark " << dark << " contrast " << contrast;
      }
      // The border must be visible against the fill, and more so with increased contrast.
      const InkColor fill = Ink::surface(a);
      // Measured on the plain surface colour, so the backdrop plays no part and one check per
      // appearance is enough.
      const double line = Ink::contrast(Ink::over(Ink::line(a), fill), fill);
      EXPECT_GE(line, contrast ? 1.8 : 1.1) << "dark " << dark;
    }
  }
}

}  // namespace
}  // namespace morvelt::app
