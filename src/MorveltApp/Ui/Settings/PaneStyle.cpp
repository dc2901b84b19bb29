/*
 * Supplies the labels, colours and scroll frame from which the settings panes are built. Colours
 * are worked out from a palette passed in, with the window colour deciding between the light and
 * dark variants. Painting by tone registers a callback that works the colour out afresh, while
 * painting by colour sets it just once. A note starts in the secondary tone, and a caller wanting
 * another paints it afterwards.
 */
#include "MorveltApp/Ui/Settings/PaneStyle.h"

#include <QGuiApplication>
#include <QVBoxLayout>

#include "MorveltApp/Ui/Common/LayerPaint.h"

#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace morvelt::ui {

QString localized(const char* english) { return qt(l10n::localized(app::textDomain, english)); }

}  // namespace morvelt::ui

namespace morvelt::ui::PaneStyle {

// Lightness runs from 0 (black) to 255 (white), so a window colour of 127 counts as dark and 128
// as light.
bool isDark(const QPalette& palette) { return palette.color(QPalette::Window).lightness() < 128; }

QColor secondaryText(const QPalette& palette) {
  const auto text = palette.color(QPalette::WindowText);
  const auto window = palette.color(QPalette::Window);
  // Takes 65% text and 35% window per channel, in whole numbers. Black on white gives (0 * 65 +
  // 255 * 35) / 100 = 89, white on black 165.
  const auto mix = [](int a, int b) { return (a * 65 + b * 35) / 100; };
  return QColor(mix(text.red(), window.red()), mix(text.green(), window.green()), mix(text.blue(), window.blue()));
}

QColor warningText(const QPalette& palette) {
  return isDark(palette) ? QColor(0xFF, 0xA6, 0x2B) : QColor(0xA3, 0x52, 0x00);
}

QColor failureText(const QPalette& palette) {
  return isDark(palette) ? QColor(0xFF, 0x73, 0x66) : QColor(0xC0, 0x14, 0x0C);
}

QFont smallFont(const QFont& base) {
  QFont font = base;
  // Scales the point size, so 10 pt becomes 9 pt. The base font must be sized in points, as
  // pointSizeF() is -1 for one sized in pixels.
  font.setPointSizeF(base.pointSizeF() * 0.9);
  return font;
}

QLabel* header(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setWeight(QFont::DemiBold);
  font.setPointSizeF(font.pointSizeF() * 1.1);
  label->setFont(font);
  // Plain text keeps Qt from reading markup into a text that happens to contain tags.
  label->setTextFormat(Qt::PlainText);
  return label;
}

void setNote(QLabel* label, const QString& text) {
  label->setText(text);
  // Equal minimum and maximum widths mark a fixed width. note() sets only the maximum, so its
  // wrapping labels qualify once their minimum is set to match.
  if (label->wordWrap() && label->minimumWidth() == label->maximumWidth()) {
    // An empty text drops the minimum to 0; otherwise the label would keep the height of its
    // previous lines.
    label->setMinimumHeight(text.isEmpty() ? 0 : label->heightForWidth(label->maximumWidth()));
  }
}

void paint(QLabel* label, const QColor& color) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  palette.setColor(QPalette::Text, color);
  label->setPalette(palette);
}

QColor color(Tone tone, const QPalette& palette) {
  switch (tone) {
    case Tone::text: return palette.color(QPalette::WindowText);
    case Tone::secondary: return secondaryText(palette);
    case Tone::warning: return warningText(palette);
    case Tone::failure: return failureText(palette);
  }
  // Reached only by a value outside the enumerators, as the switch covers every named tone.
  return palette.color(QPalette::WindowText);
}

void paint(QLabel* label, Tone tone) {
  // The application's palette, not the label's: the label's own text colour is the one set here.
  LayerPaint::keep(label, [tone](QWidget* w, app::InkAppearance) {
    // The cast relies on `w` being the label registered above. The appearance argument is ignored
    // because color() judges light or dark from the palette itself.
    paint(static_cast<QLabel*>(w), color(tone, QGuiApplication::palette()));
  });
}

QLabel* note(const QString& text, bool wrap, QWidget* parent, int width) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setFont(smallFont(label->font()));
  paint(label, Tone::secondary);
  if (wrap) {
    label->setWordWrap(true);
    // This is an upper limit, so the label may be narrower. Without wrapping, `width` has no
    // effect.
    label->setMaximumWidth(width);
  }
  return label;
}

QFrame* separator(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

QScrollArea* scrolling(QWidget* content) {
  auto* layout = qobject_cast<QVBoxLayout*>(content->layout());
  // The stretch takes the spare height and holds the sections at the top. It is added to the
  // content's own layout, so pass each content in only once.
  if (layout) layout->addStretch(1);
  auto* area = new QScrollArea;
  // The scroll area takes ownership of the content, but has no parent itself: the caller must
  // place or delete it.
  area->setWidget(content);
  // The content follows the width of the view, which is what lets the horizontal bar stay off.
  area->setWidgetResizable(true);
  area->setFrameShape(QFrame::NoFrame);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  area->setBackgroundRole(QPalette::Window);
  // The pane's controls take the focus and scroll themselves into view; the frame itself is no
  // stop of the Tab walk (a screen reader would meet a nameless pane there).
  area->setFocusPolicy(Qt::NoFocus);
  return area;
}

}  // namespace morvelt::ui::PaneStyle
