// The surface kit: cards, rows, chips and pills, painted from Ink and repainted when the
// application's appearance changes (offscreen).

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QLabel>

#include "MorveltApp/Core/Appearance/Ink.h"
#include "MorveltApp/Ui/Common/LayerPaint.h"
#include "MorveltApp/Ui/Common/PillButton.h"
#include "MorveltApp/Ui/Common/QtInk.h"
#include "MorveltApp/Ui/Common/SurfaceViews.h"
#include "MorveltApp/Ui/OffscreenApp.h"

namespace morvelt::ui {
namespace {

using app::Ink;
using app::InkAppearance;
constexpr InkAppearance light{false, false};
// Differs from light only in the first flag; the second stays off in both, so the expected colours
// change through one input alone.
constexpr InkAppearance dark{true, false};

class SurfaceViewsTest : public ::testing::Test {
 protected:
  // The application comes first, since Qt widgets cannot be made without one. Light is adopted
  // again before each test because some tests end in dark, and expectations computed from light
  // would otherwise depend on the order of the tests.
  void SetUp() override {
    test::offscreenApp();
    QtInk::adopt(light);
  }
};

TEST_F(SurfaceViewsTest, ACardRepaintsItsFillAndBorderWhenTheAppearanceChanges) {
  auto* content = new QLabel("content");
  std::unique_ptr<SurfaceWidget> card(SurfaceViews::card(content, app::SurfaceStyle::card(false, false)));
  EXPECT_EQ(card->fill(), QtInk::color(Ink::surface(light)));
  EXPECT_EQ(card->borderColor(), QtInk::color(Ink::line(light)));
  EXPECT_EQ(card->borderWidth(), 1);
  EXPECT_EQ(card->cornerRadius(), 10);
  // Taken before the change, so that the same address found afterwards shows the label was kept
  // and not made anew.
  QWidget* sameContent = card->findChild<QLabel*>();
  QtInk::adopt(dark);
  EXPECT_EQ(card->fill(), QtInk::color(Ink::surface(dark))) << "repainted, not rebuilt";
  EXPECT_EQ(card->findChild<QLabel*>(), sameContent);

  // Built while dark is already adopted: a new card takes the current appearance without a further
  // change. The second flag turns the border from 1 px in the line colour to 2 px in the text
  // colour.
  std::unique_ptr<SurfaceWidget> strong(SurfaceViews::card(new QLabel("x"), app::SurfaceStyle::card(false, true)));
  EXPECT_EQ(strong->borderColor(), QtInk::color(Ink::text(dark)));
  EXPECT_EQ(strong->borderWidth(), 2);
}

TEST_F(SurfaceViewsTest, TheSecondPaintClosureReplacesTheFirst) {
  QWidget widget;
  int first = 0;
  int second = 0;
  // Keeping a closure also runs it once at once, so each counter stands at 1 before any change.
  // The change to dark then runs only the second one: first stays 1, second becomes 2.
  LayerPaint::keep(&widget, [&](QWidget*, InkAppearance) { ++first; });
  LayerPaint::keep(&widget, [&](QWidget*, InkAppearance) { ++second; });
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  QtInk::adopt(dark);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
}

TEST_F(SurfaceViewsTest, ChipsShowTheIconOrTheUpperCasedInitial) {
  QImage image(8, 8, QImage::Format_ARGB32);
  image.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  // The buffer has to be open for writing before the image is saved into it; the encoded bytes
  // then land in png.
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");

  struct Row {
    std::optional<QString> name;
    std::optional<QByteArray> icon;
    bool showsIcon;
    QString initial;
  };
  // Without a name the initial's label still exists, with empty text. Bytes that do not decode as
  // an image fall back to the initial, and a Cyrillic letter is upper-cased like a Latin one. With
  // a real icon the initial is not looked at.
  const Row rows[] = {
      {QString("firefox"), std::nullopt, false, "F"},
      {std::nullopt, std::nullopt, false, ""},
      {QString("ґрати"), QByteArray("not an image"), false, "Ґ"},
      {QString("firefox"), png, true, ""},
  };
  for (const auto& r : rows) {
    std::unique_ptr<SurfaceWidget> chip(SurfaceViews::glyphChip(r.name, 24, r.icon));
    EXPECT_EQ(chip->size(), QSize(24, 24));
    EXPECT_EQ(chip->findChild<QLabel*>(SurfaceViews::iconName) != nullptr, r.showsIcon);
    if (!r.showsIcon) {
      auto* initial = chip->findChild<QLabel*>(SurfaceViews::initialName);
      ASSERT_NE(initial, nullptr);
      EXPECT_EQ(initial->text(), r.initial);
      EXPECT_EQ(chip->fill(), QtInk::color(Ink::line(light).withAlpha(0.45)));
    }
  }
}

TEST_F(SurfaceViewsTest, RowsShowTheSourceOnlyWhenThereIsOneAndTheHintWheneverGiven) {
  // An empty source gives no label at all, while an empty hint still gives one with empty text;
  // only nullopt leaves the hint out.
  std::unique_ptr<QWidget> plain(SurfaceViews::row(nullptr, "title", QString(), "12:00", QString()));
  EXPECT_EQ(plain->findChild<QLabel*>(SurfaceViews::sourceName), nullptr);
  ASSERT_NE(plain->findChild<QLabel*>(SurfaceViews::hintName), nullptr);
  EXPECT_EQ(plain->findChild<QLabel*>(SurfaceViews::hintName)->text(), "");
  std::unique_ptr<QWidget> full(SurfaceViews::row(nullptr, "title", QString("Firefox"), "12:00", std::nullopt));
  EXPECT_EQ(full->findChild<QLabel*>(SurfaceViews::sourceName)->text(), "Firefox");
  EXPECT_EQ(full->findChild<QLabel*>(SurfaceViews::hintName), nullptr);
  EXPECT_EQ(full->findChild<QLabel*>(SurfaceViews::titleName)->text(), "title");
}

TEST_F(SurfaceViewsTest, PillsShowSelectionAndDisabledState) {
  struct Row {
    bool selected, enabled;
    double fillAlpha, borderWidth;
    app::InkColor title;
    QFont::Weight weight;
  };
  // Disabled wins over selected: the third pill is selected, yet has no border, the muted title
  // and the medium weight.
  const Row rows[] = {
      {true, true, 0.05, 1.5, Ink::accent(light), QFont::DemiBold},
      {false, true, 0.3, 0, Ink::text(light), QFont::Medium},
      {true, false, 0.18, 0, Ink::muted(light), QFont::Medium},
  };
  for (const auto& r : rows) {
    // Declared before the button, whose handler holds it by reference, so it outlives the button.
    int clicks = 0;
    std::unique_ptr<QPushButton> button(SurfaceViews::pill("Text", r.selected, r.enabled, [&] { ++clicks; }));
    auto* pill = dynamic_cast<PillButton*>(button.get());
    ASSERT_NE(pill, nullptr);
    EXPECT_EQ(pill->fillColor(), QtInk::color(Ink::line(light).withAlpha(r.fillAlpha)));
    EXPECT_EQ(pill->borderWidth(), r.borderWidth);
    EXPECT_EQ(pill->titleColor(), QtInk::color(Ink::over(r.title, Ink::surface(light))));
    EXPECT_EQ(pill->font().weight(), r.weight);
    EXPECT_EQ(pill->height(), 20);
    EXPECT_EQ(pill->accessibleName(), "Text");
    // Qt's click() does nothing on a disabled button, so the count stays 0 there.
    pill->click();
    EXPECT_EQ(clicks, r.enabled ? 1 : 0);
  }
}

}  // namespace
}  // namespace morvelt::ui
