#pragma once
// The text styles and colours every settings pane shares: section headers, notes (the small
// dim text under a control), refusal and failure notes, separators, and the scrolling frame a
// pane stands in. Colours follow the window's palette, light or dark.

#include <string>

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QScrollArea>
#include <QString>
#include <QWidget>

namespace morvelt::ui {

// UTF-8 text to and from Qt.
inline QString qt(const std::string& text) { return QString::fromStdString(text); }
inline std::string utf8(const QString& text) { return text.toStdString(); }
// An English user text in the current language (the application's catalog).
QString localized(const char* english);

namespace PaneStyle {

// The width notes and explanations wrap to.
inline constexpr int noteWidth = 440;

bool isDark(const QPalette& palette);
// The dim colour of notes: between the text and the window colours, readable on both themes.
QColor secondaryText(const QPalette& palette);
// A note that reports a refusal, and one that reports a failure.
QColor warningText(const QPalette& palette);
QColor failureText(const QPalette& palette);

// A section header: the window font, semibold, a little larger.
QLabel* header(const QString& text, QWidget* parent = nullptr);
// A note in the small font and the dim colour; wrapping ones wrap at `width`.
QLabel* note(const QString& text, bool wrap, QWidget* parent = nullptr, int width = noteWidth);
// Sets a note's text. A wrapping note of a fixed width (the form grid's) also takes the height
// its lines need, which a grid does not always give it.
void setNote(QLabel* label, const QString& text);
// Paints a label's text in a colour.
void paint(QLabel* label, const QColor& color);
// The colours a note's text takes from the application's palette.
enum class Tone { text, secondary, warning, failure };
// Paints a label's text in a tone, now and again whenever the application's palette changes
// (light to dark and back), so a window left open follows the desktop.
void paint(QLabel* label, Tone tone);
[[nodiscard]] QColor color(Tone tone, const QPalette& palette);
// The small font of notes.
QFont smallFont(const QFont& base);
// A horizontal separator line.
QFrame* separator(QWidget* parent = nullptr);
// The pane's frame: a vertically scrolling view whose content starts at the top, with the
// window's insets (20) and spacing between sections (14). Answers the scroll area; the
// content's layout is `content->layout()`.
QScrollArea* scrolling(QWidget* content);

}  // namespace PaneStyle
}  // namespace morvelt::ui
