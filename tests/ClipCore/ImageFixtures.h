#pragma once
// Encoded images made on the fly for the capture tests.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageIOHandler>
#include <QImageReader>
#include <QImageWriter>

#include <cstdint>
#include <vector>

namespace morvelt::clip::testing {

// A w×h picture whose left half is red and right half blue, encoded in `format`.
inline std::vector<std::uint8_t> encodedImage(int w, int h, const char* format,
                                              QImageIOHandler::Transformations orientation = {}) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) image.setPixel(x, y, x < w / 2 ? qRgb(220, 20, 20) : qRgb(20, 20, 220));
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  if (orientation) writer.setTransformation(orientation);
  writer.write(image);
  return {bytes.begin(), bytes.end()};
}

struct Decoded {
  QImage image;
  QByteArray format;
};

inline Decoded decoded(const std::vector<std::uint8_t>& bytes) {
  QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  Decoded d;
  d.format = reader.format();
  d.image = reader.read();
  return d;
}

}  // namespace morvelt::clip::testing
