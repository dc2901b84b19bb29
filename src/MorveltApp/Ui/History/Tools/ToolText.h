#pragma once
// The small pieces the panel tools' views share: UTF-8 to Qt, the text styles of a card body
// (a label in the label or secondary colour) painted for the appearance.

#include <string>

#include <QFont>
#include <QLabel>
#include <QString>

namespace morvelt::ui::ToolText {

inline QString qt(const std::string& text) { return QString::fromStdString(text); }

// A plain-text label whose colour follows the appearance: the label colour, or the secondary one.
QLabel* label(const QString& text, const QFont& font, bool secondary, QWidget* parent = nullptr);
// The monospaced interface font at a pixel size.
QFont monospaced(int pixelSize);

}  // namespace morvelt::ui::ToolText
