// The heads-up display's plate and window, rendered offscreen: lines whole and readable in
// light and dark, the window placed in flipped coordinates, never taking the focus.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWindow>

#include "MorveltApp/Core/Appearance/Ink.h"
#include "MorveltApp/Core/Hud/CorrectionHUDController.h"
#include "MorveltApp/Core/UkrainianMessages.h"
#include "MorveltApp/Ui/Common/QtInk.h"
#include "MorveltApp/Ui/Hud/HudPlateView.h"
#include "MorveltApp/Ui/Hud/QtCorrectionHUDView.h"
#include "MorveltApp/Ui/OffscreenApp.h"
#include "Platform/Base/InMemoryClock.h"
#include "Platform/Base/InMemoryMainLoop.h"
#include "Platform/Session/InMemoryAppearanceSource.h"

namespace morvelt::ui {
namespace {

using app::Ink;
using app::InkAppearance;
using Kind = app::CorrectionHUDModel::Kind;

// Key codes here are those of bindings, not X keycodes: 6 with 0x1800 is shown as Ctrl+Alt+Z, and
// 45 with Shift and Command as Shift+Super+N.
const app::CorrectionHUDModel applied{Kind::applied,
                                      "ghbdsn",
                                      "привіт",
                                      "",
                                      app::HotkeyBinding{6, 0x1800},
                                      app::HotkeyBinding{45, app::HotkeyBinding::shift | app::HotkeyBinding::command}};

// The sum of the differences in red, green and blue, from 0 for equal colours to 765 between black
// and white. Alpha is left out.
int distance(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// The share of an area's pixels inked far from the fill, and the pixel farthest from it.
std::pair<double, QColor> ink(const QImage& image, const QRect& area, const QColor& fill) {
  // The area must not be empty, since its size is the divisor below, and it is read in image
  // pixels, so a label's geometry fits only while one logical pixel is one image pixel.
  int inked = 0;
  QColor farthest = fill;
  // QRect's bottom() and right() are the last row and column inside the rectangle, hence <= in
  // both loops.
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (distance(c, fill) > 200) ++inked;
      if (distance(c, fill) > distance(farthest, fill)) farthest = c;
    }
  }
  return {static_cast<double>(inked) / (area.width() * area.height()), farthest};
}

class HudViewTest : public ::testing::Test {
 protected:
  void SetUp() override { test::offscreenApp(); }
};

TEST_F(HudViewTest, ThePlateShowsBothLinesWholeAndReadableInLightAndDark) {
  for (bool isDark : {false, true}) {
    for (bool contrast : {false, true}) {
      const InkAppearance a{isDark, contrast};
      // The palette is adopted for the whole process, so each round sets it anew before building
      // its plate.
      QtInk::adopt(a);
      HudPlateView plate(app::HUDPlate::of(applied), app::SurfaceStyle::hud(false, contrast), a);
      // The plate is never shown; it gets its size by hand, and grab() then renders it without a
      // window on the screen.
      plate.resize(plate.sizeHint());
      ASSERT_NE(plate.chordsLabel(), nullptr);
      // Nothing is cut: each line has at least the room its text wants.
      for (QLabel* line : {plate.titleLabel(), plate.chordsLabel()}) {
        EXPECT_GE(line->width(), line->fontMetrics().horizontalAdvance(line->text())) << line->text().toStdString();
      }
      const QImage image = plate.grab().toImage();
      // Sampled near the top edge at mid-width, inside the border and clear of the lettering, to
      // serve as the background all the ink is measured against.
      const QColor fill = image.pixelColor(image.width() / 2, 4);
      EXPECT_LE(distance(fill, QtInk::color(Ink::surface(a))), 12) << "dark " << isDark;
      // Each line is inked, and its darkest (lightest) pixels are the text's colour.
      const QColor text = QtInk::color(Ink::over(Ink::text(a), Ink::surface(a)));
      const QColor muted = QtInk::color(Ink::over(Ink::muted(a), Ink::surface(a)));
      const auto [titleShare, titleInk] = ink(image, plate.titleLabel()->geometry(), fill);
      const auto [chordShare, chordInk] = ink(image, plate.chordsLabel()->geometry(), fill);
      // A blank line would have a share of 0. The bounds are low because glyphs cover only a small
      // part of their label.
      EXPECT_GT(titleShare, 0.03) << "dark " << isDark;
      EXPECT_GT(chordShare, 0.02) << "dark " << isDark;
      // Smoothed edges of letters are mixtures of ink and fill, so the pixel farthest from the
      // fill is the one that shows the ink at full strength.
      EXPECT_LE(distance(titleInk, text), 30) << "dark " << isDark;
      EXPECT_LE(distance(chordInk, muted), 30) << "dark " << isDark;
      // The border is drawn in the line colour (the text colour with increased contrast).
      const QColor border = image.pixelColor(image.width() / 2, 0);
      EXPECT_GT(distance(border, fill), contrast ? 200 : 20) << "dark " << isDark;
    }
  }
}

TEST_F(HudViewTest, APlateInUkrainianIsWholeToo) {
  // The translation is tied to this object, which has to live as long as the texts are being made.
  test::UkrainianMessages uk;
  ASSERT_TRUE(uk.ok());
  QtInk::adopt({});
  const auto plate = app::HUDPlate::of(applied);
  EXPECT_EQ(plate.chords, "Ctrl+Alt+Z — скасувати   ·   Shift+Super+N — ніколи не виправляти це слово");
  HudPlateView view(plate, app::SurfaceStyle::hud(false, false), {});
  view.resize(view.sizeHint());
  EXPECT_GE(view.chordsLabel()->width(),
            view.chordsLabel()->fontMetrics().horizontalAdvance(view.chordsLabel()->text()));
}

TEST_F(HudViewTest, TheWindowTakesTheFlippedFrameWithoutTakingTheFocus) {
  QtCorrectionHUDView view;
  const QRect primary = QGuiApplication::primaryScreen()->geometry();
  const auto plate = app::HUDPlate::of(applied);
  const auto size = view.fittingSize(plate, app::SurfaceStyle::hud(false, false));
  EXPECT_GT(size.width, 200);
  EXPECT_GT(size.height, 30);
  // The frame's y counts upwards from the bottom of the primary screen. On a screen 600 high, a
  // plate 40 high at y 50 has its top at 600 - 50 - 40 = 510 in Qt's coordinates.
  const ScreenRect frame{100, 50, size.width, size.height};
  view.show(plate, app::SurfaceStyle::hud(false, false), {}, frame);
  ASSERT_TRUE(view.isVisible());
  QWidget* window = view.window();
  EXPECT_EQ(window->geometry(), QRect(100, primary.height() - 50 - static_cast<int>(size.height),
                                      static_cast<int>(size.width), static_cast<int>(size.height)));
  // The way back must give the very same frame, which also requires the fitting size to be in
  // whole pixels, as a window's geometry holds only integers.
  EXPECT_EQ(QtCorrectionHUDView::fromQt(window->geometry()), frame);
  const auto flags = window->windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::Tool));
  EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
  EXPECT_TRUE(flags.testFlag(Qt::BypassWindowManagerHint));
  EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_TRUE(window->windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
  view.setIgnoresMouse(false);
  EXPECT_FALSE(window->windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
  // Changing flags through QWidget::setWindowFlags hides the widget, so switching the mouse on and
  // off must take another way or the plate would vanish under the pointer.
  EXPECT_TRUE(window->isVisible()) << "not hidden by the change";
  view.hide();
  EXPECT_FALSE(view.isVisible());
  // After hide() the view offers no window, so a pointer taken earlier must not be used from here
  // on.
  EXPECT_EQ(view.window(), nullptr);
}

TEST_F(HudViewTest, ScreensComeMainFirstInFlippedCoordinates) {
  QtCorrectionHUDView view;
  const auto screens = view.screens();
  ASSERT_FALSE(screens.empty());
  const QRect primary = QGuiApplication::primaryScreen()->geometry();
  // The main screen's lower left corner is the origin of the flipped coordinates, so its frame
  // starts at 0, 0 and primaryMaxY() equals its height.
  EXPECT_EQ(screens.front().frame,
            (ScreenRect{0, 0, static_cast<double>(primary.width()), static_cast<double>(primary.height())}));
  EXPECT_EQ(QtCorrectionHUDView::primaryMaxY(), primary.height());
}

TEST_F(HudViewTest, TheControllerDrivesTheQtWindow) {
  // Declared in the order of their use: the controller is built on the loop, clock, view and
  // traits, and so has to go first at the end of the test.
  InMemoryMainLoop loop;
  InMemoryClock clock;
  InMemoryAppearanceSource desktop;
  app::AppearanceTraits traits(loop, desktop);
  QtCorrectionHUDView view;
  app::CorrectionHUDController hud(loop, clock, view, traits);
  hud.present(applied, app::CaretAnchor{{300, 300, 0, 16}, app::CaretAnchor::Source::boundsForRangeBehind},
              std::nullopt);
  ASSERT_TRUE(hud.isVisible());
  const QRect g = view.window()->geometry();
  EXPECT_EQ(QtCorrectionHUDView::fromQt(g), *hud.frame());
  // The caret has no width, so the plate is centred on x 300 itself. Whole pixels allow half a
  // pixel of error: a plate 241 wide at x 180 has its centre at 300.5.
  EXPECT_NEAR(g.x() + g.width() / 2.0, 300, 1);
  // The loop's time is moved by hand, so the plate's time on screen runs out without any real
  // waiting.
  loop.advance(std::chrono::milliseconds(2500));
  EXPECT_FALSE(hud.isVisible());
  EXPECT_EQ(view.window(), nullptr);
}

}  // namespace
}  // namespace morvelt::ui
