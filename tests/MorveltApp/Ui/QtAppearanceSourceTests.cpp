// The appearance the application follows: the desktop's settings first, the toolkit's palette
// and the missing compositor for what they leave open, and the palette adopted when the
// desktop states a scheme (offscreen).

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QStyle>

#include "MorveltApp/Core/Appearance/AppearanceTraits.h"
#include "MorveltApp/Ui/Common/QtAppearanceSource.h"
#include "MorveltApp/Ui/Common/QtInk.h"
#include "MorveltApp/Ui/OffscreenApp.h"
#include "Platform/Base/InMemoryMainLoop.h"
#include "Platform/Session/InMemoryAppearanceSource.h"

namespace morvelt::ui {
namespace {

TEST(QtAppearanceSource, TheDesktopsSchemeIsAdoptedAndWhatItLeavesOpenIsFilledIn) {
  test::offscreenApp();
  QtInk::adopt({false, false});
  auto desktop = std::make_shared<InMemoryAppearanceSource>();
  QtAppearanceSource source(desktop);
  EXPECT_EQ(source.read().dark, false) << "the palette's answer";
  EXPECT_EQ(source.read().reduceTransparency, true) << "no compositor offscreen";

  InMemoryMainLoop loop;
  app::AppearanceTraits traits(loop, source);
  int changes = 0;
  traits.setOnChange([&] { ++changes; });

  desktop->set(DesktopAppearance{true, true, std::nullopt, std::nullopt, true});
  QCoreApplication::processEvents();
  loop.runPending();
  EXPECT_EQ(QtInk::current(), (app::InkAppearance{true, true}));
  EXPECT_EQ(QGuiApplication::palette().color(QPalette::Window).lightness() < 128, true);
  EXPECT_TRUE(traits.dark());
  EXPECT_TRUE(traits.increaseContrast());
  EXPECT_TRUE(traits.voiceOver());
  EXPECT_EQ(changes, 1);

  desktop->set(DesktopAppearance{false, std::nullopt, std::nullopt, false, false});
  QCoreApplication::processEvents();
  loop.runPending();
  EXPECT_FALSE(traits.dark());
  EXPECT_FALSE(traits.reduceTransparency()) << "stated by the desktop";
  EXPECT_EQ(QtInk::current(), (app::InkAppearance{false, false}));
}

// A desktop that goes dark and then states no scheme any more (and no contrast) gets the
// platform's own palette back: the dark one forced before does not stay.
TEST(QtAppearanceSource, WhenTheDesktopStatesNothingAnyMoreThePlatformsPaletteComesBack) {
  test::offscreenApp();
  QtInk::adopt({false, false});
  QtInk::follow(QApplication::style()->standardPalette());
  const QColor platformWindow = QGuiApplication::palette().color(QPalette::Window);
  ASSERT_GE(platformWindow.lightness(), 128);
  auto desktop = std::make_shared<InMemoryAppearanceSource>();
  QtAppearanceSource source(desktop);
  InMemoryMainLoop loop;
  app::AppearanceTraits traits(loop, source);

  for (int round = 0; round < 2; ++round) {
    desktop->set(DesktopAppearance{true, false, std::nullopt, std::nullopt, false});
    QCoreApplication::processEvents();
    loop.runPending();
    EXPECT_TRUE(traits.dark()) << round;
    EXPECT_LT(QGuiApplication::palette().color(QPalette::Window).lightness(), 128) << round;

    desktop->set(DesktopAppearance{std::nullopt, false, std::nullopt, std::nullopt, false});
    QCoreApplication::processEvents();
    loop.runPending();
    EXPECT_FALSE(traits.dark()) << round;
    EXPECT_EQ(QGuiApplication::palette().color(QPalette::Window), platformWindow) << round;
    EXPECT_FALSE(QtInk::current().dark) << round;
  }
}

}  // namespace
}  // namespace morvelt::ui
