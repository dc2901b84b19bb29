/*
 * Assembles icons from PNG files on disk, one pixmap per size, and draws a text icon for when
 * there is no image. A size whose file does not load is skipped, so an icon may hold fewer sizes
 * than were looked for, or none.
 */
#include "MorveltApp/Ui/Common/AppIcons.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <array>

#include "Platform/Base/Paths.h"

namespace morvelt::ui {
namespace {

constexpr std::array<int, 5> kTraySizes = {16, 22, 24, 32, 48};
constexpr std::array<int, 8> kApplicationSizes = {16, 22, 24, 32, 48, 64, 128, 256};

QString qPath(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

}  // namespace

std::filesystem::path AppIcons::folder() { return paths::dataDirectory() / "icon"; }

QIcon AppIcons::trayIcon(app::StatusSymbol symbol, bool darkPanel, const std::filesystem::path& iconFolder) {
  return symbolIcon(std::string(app::resourceName(symbol)), darkPanel, iconFolder);
}

QIcon AppIcons::symbolIcon(const std::string& name, bool darkPanel, const std::filesystem::path& iconFolder) {
  QIcon icon;
  // The name becomes part of a file name, so a slash, which could lead to another folder, is
  // refused along with an empty name.
  if (name.empty() || name.find('/') != std::string::npos) return icon;
  const auto dir = iconFolder / "tray" / (darkPanel ? "dark" : "light");
  for (const int size : kTraySizes) {
    QPixmap pixmap;
    // "pause.circle" at size 16 on a dark panel reads tray/dark/pause.circle-16.png.
    if (pixmap.load(qPath(dir / (name + "-" + std::to_string(size) + ".png")), "PNG")) icon.addPixmap(pixmap);
  }
  return icon;
}

QIcon AppIcons::applicationIcon(const std::filesystem::path& iconFolder) {
  QIcon icon;
  for (const int size : kApplicationSizes) {
    const auto side = std::to_string(size);
    QPixmap pixmap;
    const auto file = iconFolder / "hicolor" / (side + "x" + side) / "apps" / (std::string(applicationID) + ".png");
    if (pixmap.load(qPath(file), "PNG")) icon.addPixmap(pixmap);
  }
  return icon;
}

QIcon AppIcons::textIcon(const QString& text, bool darkPanel) {
  QIcon icon;
  for (const int size : {22, 32, 48}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font = painter.font();
    font.setBold(true);
    // Half the side: 11, 16 and 24 pixels. Multiplying first matters, since 11 / 22 alone is 0 in
    // integers.
    font.setPixelSize(size * 11 / 22);
    painter.setFont(font);
    painter.setPen(darkPanel ? QColor(0xF2, 0xF2, 0xF2) : QColor(0x1F, 0x1F, 0x1F));
    painter.drawText(pixmap.rect(), Qt::AlignCenter, text);
    // The painter must release the pixmap before the icon takes its copy.
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

// Lightness runs from 0 to 255, so 127 counts as dark and 128 as light.
bool AppIcons::paletteIsDark() { return QGuiApplication::palette().color(QPalette::Window).lightness() < 128; }

}  // namespace morvelt::ui
