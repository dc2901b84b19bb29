// Draws the program's icons into resources/icon: the tray images of the status symbols for
// light and dark panels (tray/light, tray/dark: <symbol>-<size>.png at 16, 22, 24, 32 and 48
// pixels) and the application icon of the desktop entry (hicolor/<n>x<n>/apps, 16 to 256
// pixels). Every shape is a path on a 24-unit grid, so the output depends on no font.
//
//   cmake --build build --target morvelt-make-icons && build/bin/morvelt-make-icons resources/icon

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr double kGrid = 24.0;

// One symbol: its shapes drawn with a pen of the given width in grid units; filled parts too.
struct Symbol {
  const char* name;
  std::function<void(QPainter&, const QColor&, double widthBoost)> draw;
};

QPen stroke(const QColor& color, double width) {
  QPen pen(color, width);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

QPainterPath polyline(std::initializer_list<QPointF> points) {
  QPainterPath path;
  auto it = points.begin();
  path.moveTo(*it);
  for (++it; it != points.end(); ++it) path.lineTo(*it);
  return path;
}

// "Mv": the program's mark.
void drawMark(QPainter& p, const QColor& ink, double boost) {
  p.setPen(stroke(ink, 2.3 + boost));
  p.setBrush(Qt::NoBrush);
  p.drawPath(polyline({{3.2, 18.5}, {3.2, 6.0}, {8.2, 13.0}, {13.2, 6.0}, {13.2, 18.5}}));
  p.drawPath(polyline({{15.4, 10.5}, {18.3, 18.5}, {21.2, 10.5}}));
}

void drawCheck(QPainter& p, const QColor& ink, double boost) {
  p.setPen(stroke(ink, 2.6 + boost));
  p.setBrush(Qt::NoBrush);
  p.drawPath(polyline({{4.8, 12.6}, {9.8, 17.6}, {19.4, 6.8}}));
}

void drawPause(QPainter& p, const QColor& ink, double boost) {
  p.setPen(stroke(ink, 1.9 + boost));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(12, 12), 8.6, 8.6);
  p.setPen(stroke(ink, 2.1 + boost));
  p.drawLine(QPointF(9.7, 8.6), QPointF(9.7, 15.4));
  p.drawLine(QPointF(14.3, 8.6), QPointF(14.3, 15.4));
}

void drawWarning(QPainter& p, const QColor& ink, double boost) {
  p.setPen(stroke(ink, 1.9 + boost));
  p.setBrush(Qt::NoBrush);
  QPainterPath triangle = polyline({{12, 3.4}, {21.2, 19.6}, {2.8, 19.6}});
  triangle.closeSubpath();
  p.drawPath(triangle);
  p.setPen(stroke(ink, 2.1 + boost));
  p.drawLine(QPointF(12, 9.0), QPointF(12, 13.6));
  p.setPen(Qt::NoPen);
  p.setBrush(ink);
  p.drawEllipse(QPointF(12, 16.7), 1.2 + boost / 2, 1.2 + boost / 2);
}

void drawLock(QPainter& p, const QColor& ink, double boost) {
  p.setPen(stroke(ink, 2.0 + boost));
  p.setBrush(Qt::NoBrush);
  QPainterPath shackle;
  shackle.moveTo(8.2, 11.0);
  shackle.lineTo(8.2, 8.0);
  shackle.arcTo(QRectF(8.2, 4.2, 7.6, 7.6), 180, -180);
  shackle.lineTo(15.8, 11.0);
  p.drawPath(shackle);
  p.setPen(boost > 0 ? stroke(ink, boost) : Qt::NoPen);
  p.setBrush(ink);
  p.drawRoundedRect(QRectF(5.4, 10.4, 13.2, 9.8), 2.0, 2.0);
}

const std::vector<Symbol>& symbols() {
  static const std::vector<Symbol> all = {
      {"menubar", drawMark},       {"checkmark", drawCheck},
      {"pause.circle", drawPause}, {"exclamationmark.triangle", drawWarning},
      {"lock.fill", drawLock},
  };
  return all;
}

bool save(const QImage& image, const QString& path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  if (!image.save(path, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", path.toLocal8Bit().constData());
    return false;
  }
  return true;
}

// A tray image: the ink, over a faint halo of the other colour so it still reads on a panel of
// the unexpected brightness.
QImage trayImage(const Symbol& symbol, int size, bool darkPanel) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / kGrid, size / kGrid);
  const QColor ink = darkPanel ? QColor(0xF0, 0xF1, 0xF2) : QColor(0x22, 0x25, 0x28);
  QColor halo = darkPanel ? QColor(0, 0, 0) : QColor(255, 255, 255);
  halo.setAlphaF(0.35f);
  symbol.draw(p, halo, 1.6);
  symbol.draw(p, ink, 0.0);
  p.end();
  return image;
}

// The application icon: the mark in white on a blue rounded square.
QImage applicationImage(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / kGrid, size / kGrid);
  const QRectF tile(1.0, 1.0, 22.0, 22.0);
  QLinearGradient fill(tile.topLeft(), tile.bottomLeft());
  fill.setColorAt(0.0, QColor(0x4A, 0x7F, 0xE6));
  fill.setColorAt(1.0, QColor(0x23, 0x48, 0xB0));
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(tile, 5.0, 5.0);
  // The mark, a little smaller, centred on the tile.
  p.translate(12, 12.3);
  p.scale(0.74, 0.74);
  p.translate(-12.2, -12.25);
  drawMark(p, QColor(255, 255, 255), 0.3);
  p.end();
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: morvelt-make-icons <icon folder>\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  bool ok = true;
  for (const auto& symbol : symbols()) {
    for (const int size : {16, 22, 24, 32, 48}) {
      for (const bool dark : {false, true}) {
        const QString path = QStringLiteral("%1/tray/%2/%3-%4.png")
                                 .arg(folder, dark ? QStringLiteral("dark") : QStringLiteral("light"),
                                      QString::fromLatin1(symbol.name))
                                 .arg(size);
        ok = save(trayImage(symbol, size, dark), path) && ok;
      }
    }
  }
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const QString path = QStringLiteral("%1/hicolor/%2x%2/apps/com.hollowmarsh.morvelt.png").arg(folder).arg(size);
    ok = save(applicationImage(size), path) && ok;
  }
  return ok ? 0 : 1;
}
