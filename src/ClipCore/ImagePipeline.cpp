/*
 * Turns captured image bytes into a PNG and a small HEIC thumbnail. Bytes that are already PNG
 * pass through unchanged; others are decoded to a QImage, by libtiff for the common TIFF layout
 * and by Qt's image readers otherwise, and then encoded again. The PNG encoder deflates strips of
 * rows on several threads and joins them into one zlib stream, while the thumbnail path shrinks
 * the image before handing it to libheif. Inside, a failed step yields an empty optional; the
 * public functions that return a Result turn that into a Failure.
 */
#include "ClipCore/ImagePipeline.h"

#include <libheif/heif.h>
#include <tiffio.h>
#include <zlib.h>
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "ClipCore/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace morvelt::clip::ImagePipeline {
namespace {

constexpr std::string_view pngType = "public.png";
constexpr std::string_view heicType = "public.heic";

// Copies nothing: the array points at the caller's bytes, which must outlive it and any QBuffer
// opened on it.
QByteArray wrap(std::span<const std::uint8_t> bytes) {
  return QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// ---------------------------------------------------------------------------------------------
// TIFF: the common layout (8-bit RGB or RGBA, samples interleaved) is read strip by strip with
// libtiff; anything else goes through the image readers.

struct TIFFMemory {
  std::span<const std::uint8_t> bytes;
  toff_t position = 0;
};

// Copies what is left when less than `size` remains, and returns 0 at or past the end, which
// libtiff sees as a short read. With 10 bytes and the position at 8, a request for 4 copies 2.
tsize_t tiffRead(thandle_t handle, tdata_t buffer, tsize_t size) {
  auto* m = static_cast<TIFFMemory*>(handle);
  if (size <= 0 || m->position >= m->bytes.size()) return 0;
  const auto n = std::min<toff_t>(static_cast<toff_t>(size), m->bytes.size() - m->position);
  std::memcpy(buffer, m->bytes.data() + m->position, n);
  m->position += n;
  return static_cast<tsize_t>(n);
}
// The file is opened for reading only, so nothing is ever accepted for writing.
tsize_t tiffWrite(thandle_t, tdata_t, tsize_t) { return 0; }
// An offset from the start keeps base at 0. The position may land beyond the end; tiffRead then
// returns 0 instead of touching memory.
toff_t tiffSeek(thandle_t handle, toff_t offset, int whence) {
  auto* m = static_cast<TIFFMemory*>(handle);
  toff_t base = 0;
  if (whence == SEEK_CUR) base = m->position;
  else if (whence == SEEK_END) base = m->bytes.size();
  m->position = base + offset;
  return m->position;
}
// Nothing to release: the TIFFMemory lives on decodeTIFF's stack and the bytes belong to its
// caller.
int tiffClose(thandle_t) { return 0; }
toff_t tiffSize(thandle_t handle) { return static_cast<TIFFMemory*>(handle)->bytes.size(); }
// Returning 0 says that mapping is not available, so libtiff goes through tiffRead and tiffSeek.
int tiffMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void tiffUnmap(thandle_t, tdata_t, toff_t) {}

// Empty for anything that is not a TIFF in the supported layout, and also when a strip cannot be
// read in full; the callers then try decode() on the same bytes.
std::optional<QImage> decodeTIFF(std::span<const std::uint8_t> bytes) {
  // A classic TIFF header takes 8 bytes: the byte order mark, the version and the offset of the
  // first directory.
  if (bytes.size() < 8) return std::nullopt;
  const bool little = bytes[0] == 'I' && bytes[1] == 'I';
  const bool big = bytes[0] == 'M' && bytes[1] == 'M';
  if (!little && !big) return std::nullopt;
  // These handlers are process-wide; with none set, libtiff prints nothing about malformed input.
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
  TIFFMemory memory{bytes, 0};
  // In the mode, r opens for reading and m turns off memory mapping.
  TIFF* tiff = TIFFClientOpen("clipboard", "rm", &memory, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize, tiffMap,
                              tiffUnmap);
  if (tiff == nullptr) return std::nullopt;
  std::optional<QImage> result;
  std::uint32_t width = 0, height = 0;
  std::uint16_t bits = 0, samples = 0, planar = PLANARCONFIG_CONTIG, photometric = 0, extraCount = 0;
  std::uint16_t* extra = nullptr;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
  // When the tag is absent the 0 set above remains, which is not PHOTOMETRIC_RGB, so the image is
  // left to the other readers.
  TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
  // A fourth sample is accepted only when the file declares exactly one extra sample; that also
  // ensures extra[0] exists where it is read below.
  const bool rgb = photometric == PHOTOMETRIC_RGB && bits == 8 && planar == PLANARCONFIG_CONTIG &&
                   (samples == 3 || (samples == 4 && extraCount == 1)) && !TIFFIsTiled(tiff);
  // Multiplied in 64 bits: 65536 by 65536 would wrap to 0 in 32 bits and slip under the limit.
  const std::uint64_t pixels = std::uint64_t{width} * height;
  if (rgb && width > 0 && height > 0 && pixels <= static_cast<std::uint64_t>(decodeLimitPixels)) {
    // Bytes as they are in the file: the rows are read straight into the image.
    QImage::Format format = QImage::Format_RGB888;
    if (samples == 4) {
      // Associated alpha means the colours are already multiplied by it. Any other kind of extra
      // sample is taken as straight alpha.
      format = extra[0] == EXTRASAMPLE_ASSOCALPHA ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGBA8888;
    }
    QImage image(static_cast<int>(width), static_cast<int>(height), format);
    const std::size_t rowBytes = std::size_t{width} * samples;
    const tstrip_t strips = TIFFNumberOfStrips(tiff);
    std::uint32_t rowsPerStrip = height;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    // The tag's default is the largest 32-bit value, meaning one strip for the whole image.
    // Clamping to the height keeps the row arithmetic below in range, and the lower bound rules
    // out a step of 0 rows.
    rowsPerStrip = std::clamp<std::uint32_t>(rowsPerStrip, 1, height);
    // QImage pads each row to a multiple of 4 bytes. An RGB row 4 pixels wide is 12 bytes and can
    // be read in place; one 5 pixels wide is 15 bytes in a 16-byte line, so its strips go through
    // a buffer and are copied row by row.
    const bool inPlace = !image.isNull() && static_cast<std::size_t>(image.bytesPerLine()) == rowBytes;
    std::vector<std::uint8_t> strip;
    if (!inPlace) strip.resize(static_cast<std::size_t>(std::max<tsize_t>(0, TIFFStripSize(tiff))));
    bool ok = !image.isNull() && (inPlace || !strip.empty());
    for (tstrip_t s = 0; ok && s < strips; ++s) {
      const std::uint32_t first = s * rowsPerStrip;
      if (first >= height) break;
      // The last strip may be shorter: 100 rows in strips of 32 leave 4 rows for the strip that
      // starts at row 96.
      const std::uint32_t rows = std::min<std::uint32_t>(rowsPerStrip, height - first);
      const auto wanted = static_cast<tsize_t>(rowBytes * rows);
      if (inPlace) {
        // `wanted` is also the size of the destination, so libtiff writes no further than this
        // strip's rows. A short or failed read (-1) ends the loop and leaves the result empty.
        ok = TIFFReadEncodedStrip(tiff, s, image.scanLine(static_cast<int>(first)), wanted) >= wanted;
        continue;
      }
      ok = TIFFReadEncodedStrip(tiff, s, strip.data(), static_cast<tsize_t>(strip.size())) >= wanted;
      for (std::uint32_t r = 0; ok && r < rows; ++r) {
        std::memcpy(image.scanLine(static_cast<int>(first + r)), strip.data() + r * rowBytes, rowBytes);
      }
    }
    if (ok) result = std::move(image);
  }
  TIFFClose(tiff);
  return result;
}

// The canvas the bytes declare, beside the size the image reader reports: a GIF's reader reports
// its first frame, yet decodes onto the whole logical screen its header declares.
std::int64_t declaredPixels(std::span<const std::uint8_t> bytes, QSize readerSize) {
  std::int64_t pixels = readerSize.isValid() ? std::int64_t{readerSize.width()} * readerSize.height() : 0;
  const bool gif = bytes.size() >= 10 && std::memcmp(bytes.data(), "GIF8", 4) == 0;
  if (gif) {
    // The logical screen size is little-endian: bytes 0x20 0x03 give 0x0320, a width of 800.
    const std::int64_t width = bytes[6] | (bytes[7] << 8);
    const std::int64_t height = bytes[8] | (bytes[9] << 8);
    pixels = std::max(pixels, width * height);
  }
  return pixels;
}

// The first image of the bytes, with or without its orientation applied, scaled on decoding
// to fit `fit` when given (a reader that can decode smaller, such as JPEG's, does so).
std::optional<QImage> decode(std::span<const std::uint8_t> bytes, bool applyOrientation,
                             std::optional<std::int64_t> fit = std::nullopt) {
  if (bytes.empty()) return std::nullopt;
  // The buffer points at `data` and the reader at the buffer, so they are declared in this order
  // and destroyed in reverse.
  QByteArray data = wrap(bytes);
  QBuffer buffer(&data);
  if (!buffer.open(QIODevice::ReadOnly)) return std::nullopt;
  QImageReader reader(&buffer);
  // Bounds the memory of the decoded image as well, which also covers readers that cannot tell
  // their size beforehand.
  reader.setAllocationLimit(decodeLimitMegabytes);
  reader.setAutoTransform(applyOrientation);
  // The canvas the image declares, before a pixel is decoded.
  const QSize size = reader.size();
  if (declaredPixels(bytes, size) > decodeLimitPixels) return std::nullopt;
  if (fit) {
    // Only shrinks. When the size is unknown the image is decoded at full size, and fitted()
    // brings it down later.
    if (size.isValid() && (size.width() > *fit || size.height() > *fit)) {
      const int side = static_cast<int>(std::clamp<std::int64_t>(*fit, 1, 1 << 15));
      QSize scaled = size.scaled(side, side, Qt::KeepAspectRatio);
      // Integer scaling can round a thin side to 0: 5000x1 fitted to 100 gives 100x0, raised here
      // to 100x1.
      scaled = scaled.expandedTo(QSize(1, 1));
      reader.setScaledSize(scaled);
    }
  }
  QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  return image;
}

// ---------------------------------------------------------------------------------------------
// PNG encoding. Large images are deflated in horizontal strips on a few threads and joined into
// one zlib stream (each strip ends on a byte boundary with a sync flush, the checksums are
// combined); every row uses the Sub filter. Small images take the same road on one thread.

void putU32(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 24));
  out.push_back(static_cast<std::uint8_t>(v >> 16));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

// Writes length, type, data and CRC. The length counts the data alone, while the CRC covers type
// and data, hence the remembered start of the type. `data` may be null when the length is 0.
void putChunk(Bytes& out, const char type[4], const std::uint8_t* data, std::size_t length) {
  putU32(out, static_cast<std::uint32_t>(length));
  const std::size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  if (length > 0) out.insert(out.end(), data, data + length);
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32_z(crc, out.data() + typeAt, 4 + length);
  putU32(out, static_cast<std::uint32_t>(crc));
}

// One worker's result for a run of rows. The checksum and length describe the filtered bytes
// before compression, which is what adler32_combine needs to join the strips; `ok` stays false
// unless deflate took all the input.
struct Strip {
  Bytes deflated;
  uLong adler = 1;
  std::size_t filteredLength = 0;
  bool ok = false;
};

// The row's pixels as PNG samples: RGB or RGBA bytes.
const std::uint8_t* samplesOf(const QImage& image, int y, std::vector<std::uint8_t>& scratch) {
  const bool rgb32 = image.format() == QImage::Format_RGB32;
  if (!rgb32 && image.format() != QImage::Format_ARGB32) return image.constScanLine(y);
  // A QRgb is one native-endian integer, so its memory order depends on the machine; taking the
  // channels out by value gives R, G, B, A on any of them.
  const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
  std::uint8_t* out = scratch.data();
  for (int x = 0; x < image.width(); ++x) {
    *out++ = static_cast<std::uint8_t>(qRed(pixels[x]));
    *out++ = static_cast<std::uint8_t>(qGreen(pixels[x]));
    *out++ = static_cast<std::uint8_t>(qBlue(pixels[x]));
    // The fourth byte of RGB32 carries no alpha, so it is dropped and the row has 3 bytes per
    // pixel.
    if (!rgb32) *out++ = static_cast<std::uint8_t>(qAlpha(pixels[x]));
  }
  return scratch.data();
}

// `filtered` and `scratch` are the worker's own buffers, reused from strip to strip: fresh
// memory costs a page fault per page on first touch.
Strip deflateStrip(const QImage& image, int bytesPerPixel, int rowBegin, int rowEnd, bool last,
                   std::vector<std::uint8_t>& filtered, std::vector<std::uint8_t>& scratch) {
  Strip strip;
  const std::size_t rowBytes = static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(bytesPerPixel);
  // One byte more per row, for the filter type that precedes the row's samples.
  filtered.resize((rowBytes + 1) * static_cast<std::size_t>(rowEnd - rowBegin));
  scratch.resize(rowBytes);
  std::uint8_t* out = filtered.data();
  for (int y = rowBegin; y < rowEnd; ++y) {
    const std::uint8_t* row = samplesOf(image, y, scratch);
    *out++ = 1;  // Sub
    // The first pixel has no left neighbour and is stored as it is. For RGB samples 10 20 30 12 21
    // 33 the row becomes 10 20 30 2 1 3. Sub looks only at its own row, so a strip can be filtered
    // without the one above it.
    std::memcpy(out, row, static_cast<std::size_t>(bytesPerPixel));
    for (std::size_t x = static_cast<std::size_t>(bytesPerPixel); x < rowBytes; ++x) {
      // The difference wraps modulo 256, as PNG defines it: 5 after 10 is stored as 251, and the
      // decoder's addition wraps back.
      out[x] = static_cast<std::uint8_t>(row[x] - row[x - static_cast<std::size_t>(bytesPerPixel)]);
    }
    out += rowBytes;
  }
  strip.filteredLength = filtered.size();
  // Starts from 1, the Adler-32 of no bytes, as each strip is summed on its own.
  strip.adler = adler32_z(1L, filtered.data(), filtered.size());

  z_stream z{};
  // Run-length matching only: about twice as fast as the fastest level on photographs, and no
  // larger once the rows are filtered.
  if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_RLE) != Z_OK) return strip;
  // The extra bytes leave room for the marker of the sync flush, so one call to deflate can take
  // the whole strip.
  strip.deflated.resize(deflateBound(&z, filtered.size()) + 16);
  z.next_in = filtered.data();
  z.avail_in = static_cast<uInt>(filtered.size());
  z.next_out = strip.deflated.data();
  z.avail_out = static_cast<uInt>(strip.deflated.size());
  // Only the last strip may set deflate's final-block bit; a decoder would stop at an earlier one
  // and ignore the strips after it.
  const int result = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
  const bool done = last ? result == Z_STREAM_END : (result == Z_OK && z.avail_in == 0);
  strip.deflated.resize(strip.deflated.size() - z.avail_out);
  deflateEnd(&z);
  strip.ok = done;
  return strip;
}

// Works on 3 or 4 bytes per pixel, depending on alpha. Empty when the image has no pixels, the
// conversion fails or any strip fails to deflate.
std::optional<Bytes> encodePNG(const QImage& source) {
  const bool alpha = source.hasAlphaChannel();
  // Formats whose rows become samples without a conversion pass of their own.
  const bool direct = source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32 ||
                      source.format() == QImage::Format_RGB888 || source.format() == QImage::Format_RGBA8888;
  // Premultiplied images are not in the list above, so they are converted here: PNG stores
  // straight alpha.
  const QImage image = direct ? source
                              : source.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
  if (image.isNull() || image.width() <= 0 || image.height() <= 0) return std::nullopt;
  const int bytesPerPixel = alpha ? 4 : 3;
  const std::size_t rowBytes = static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(bytesPerPixel) + 1;
  // Strips of about 4 MB of rows; at most four are deflated at once.
  const int rowsPerStrip = static_cast<int>(std::max<std::size_t>(1, (std::size_t{4} << 20) / rowBytes));
  // Rounds up. An RGBA image of 1000x3000 has rows of 4001 bytes, so 1048 rows per strip and (3000
  // + 1047) / 1048 = 3 strips, the last with 904 rows.
  const int strips = std::max(1, (image.height() + rowsPerStrip - 1) / rowsPerStrip);
  // hardware_concurrency() may return 0 when the count is unknown; the clamp turns that into one
  // worker.
  const int workers = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 4);

  // Sized before the threads start and not resized while they run. Each strip number is handed out
  // once, so the workers write to different elements and need no lock.
  std::vector<Strip> done(static_cast<std::size_t>(strips));
  std::atomic<int> next{0};
  auto work = [&] {
    std::vector<std::uint8_t> filtered, scratch;
    for (int s = next++; s < strips; s = next++) {
      const int begin = s * rowsPerStrip;
      const int end = std::min(image.height(), begin + rowsPerStrip);
      done[static_cast<std::size_t>(s)] = deflateStrip(image, bytesPerPixel, begin, end, s == strips - 1, filtered,
                                                       scratch);
    }
  };
  std::vector<std::thread> threads;
  // The calling thread is a worker too, so counting starts at 1 and an image of one strip starts
  // no thread.
  for (int t = 1; t < std::min(workers, strips); ++t) threads.emplace_back(work);
  work();
  for (auto& thread : threads) thread.join();

  uLong adler = 1;
  std::size_t total = 0;
  for (const auto& strip : done) {
    if (!strip.ok) return std::nullopt;
    // Order matters: the combination depends on the length of the strip being appended, so the
    // strips are joined from top to bottom.
    adler = adler32_combine(adler, strip.adler, static_cast<z_off_t>(strip.filteredLength));
    total += strip.deflated.size();
  }

  Bytes png;
  // Each chunk costs 12 bytes for length, type and CRC. The 128 covers the rest, 51 bytes:
  // signature 8, header chunk 25, end chunk 12, zlib header and checksum 6.
  png.reserve(total + 128 + static_cast<std::size_t>(strips) * 12);
  static constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  png.insert(png.end(), signature, signature + 8);
  Bytes header;
  putU32(header, static_cast<std::uint32_t>(image.width()));
  putU32(header, static_cast<std::uint32_t>(image.height()));
  header.push_back(8);                     // bit depth
  header.push_back(alpha ? 6 : 2);         // RGBA or RGB
  header.insert(header.end(), {0, 0, 0});  // deflate, adaptive filtering, no interlace
  putChunk(png, "IHDR", header.data(), header.size());
  // One IDAT chunk per strip, written in place: the zlib header before the first strip, the
  // combined checksum after the last.
  for (std::size_t s = 0; s < done.size(); ++s) {
    const bool first = s == 0, last = s + 1 == done.size();
    // The length precedes the data, so the additions are counted up front: a single strip of 100
    // deflated bytes gives 2 + 100 + 4 = 106.
    putU32(png, static_cast<std::uint32_t>((first ? 2 : 0) + done[s].deflated.size() + (last ? 4 : 0)));
    const std::size_t typeAt = png.size();
    png.insert(png.end(), {'I', 'D', 'A', 'T'});
    if (first) png.insert(png.end(), {0x78, 0x01});  // zlib header: deflate, 32K window, fastest
    png.insert(png.end(), done[s].deflated.begin(), done[s].deflated.end());
    // Swapping with an empty buffer releases the memory at once, so the strips shrink as the file
    // grows.
    Bytes().swap(done[s].deflated);
    if (last) putU32(png, static_cast<std::uint32_t>(adler));
    putU32(png, static_cast<std::uint32_t>(crc32_z(crc32(0L, Z_NULL, 0), png.data() + typeAt, png.size() - typeAt)));
  }
  putChunk(png, "IEND", nullptr, 0);
  return png;
}

// ---------------------------------------------------------------------------------------------
// HEIC encoding with libheif (HEVC through x265), tuned for tiny single images.

heif_error appendTo(heif_context* /*context*/, const void* data, size_t size, void* userdata) {
  auto* out = static_cast<Bytes*>(userdata);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
  return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

// Empty when libheif offers no HEVC encoder or any of its steps fails. The owners below are
// declared so that the encoder and the image are released before the context.
std::optional<Bytes> encodeHEIC(const QImage& source, double quality) {
  const bool alpha = source.hasAlphaChannel();
  const QImage image = source.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
  if (image.isNull()) return std::nullopt;

  std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(), heif_context_free);
  if (!context) return std::nullopt;
  heif_encoder* rawEncoder = nullptr;
  if (heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder).code != heif_error_Ok ||
      rawEncoder == nullptr) {
    return std::nullopt;
  }
  std::unique_ptr<heif_encoder, decltype(&heif_encoder_release)> encoder(rawEncoder, heif_encoder_release);
  // libheif takes whole numbers from 0 to 100. Adding 0.5 rounds to the nearest: 0.29 * 100 is
  // slightly below 29 in floating point and would be cut to 28.
  heif_encoder_set_lossy_quality(encoder.get(), static_cast<int>(std::clamp(quality, 0.0, 1.0) * 100.0 + 0.5));
  // One small frame: no thread pool, no look-ahead, no console output. Unknown parameters
  // (another encoder build) are ignored.
  for (const auto& [name, value] : {std::pair{"preset", "ultrafast"}, std::pair{"x265:pools", "none"},
                                    std::pair{"x265:frame-threads", "1"}, std::pair{"x265:log-level", "none"}}) {
    (void)heif_encoder_set_parameter_string(encoder.get(), name, value);
  }

  heif_image* rawImage = nullptr;
  const heif_chroma chroma = alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB;
  if (heif_image_create(image.width(), image.height(), heif_colorspace_RGB, chroma, &rawImage).code != heif_error_Ok) {
    return std::nullopt;
  }
  std::unique_ptr<heif_image, decltype(&heif_image_release)> heifImage(rawImage, heif_image_release);
  if (heif_image_add_plane(heifImage.get(), heif_channel_interleaved, image.width(), image.height(), 8).code !=
      heif_error_Ok) {
    return std::nullopt;
  }
  int stride = 0;
  std::uint8_t* plane = heif_image_get_plane(heifImage.get(), heif_channel_interleaved, &stride);
  if (plane == nullptr) return std::nullopt;
  const std::size_t rowBytes = static_cast<std::size_t>(image.width()) * (alpha ? 4u : 3u);
  for (int y = 0; y < image.height(); ++y) {
    // Copied row by row because both sides may pad their rows, and not necessarily by the same
    // amount.
    std::memcpy(plane + static_cast<std::ptrdiff_t>(y) * stride, image.constScanLine(y), rowBytes);
  }
  if (heif_context_encode_image(context.get(), heifImage.get(), encoder.get(), nullptr, nullptr).code !=
      heif_error_Ok) {
    return std::nullopt;
  }
  Bytes out;
  heif_writer writer{1, appendTo};
  if (heif_context_write(context.get(), &writer, &out).code != heif_error_Ok || out.empty()) return std::nullopt;
  return out;
}

// Area averaging of 3- or 4-byte pixels (RGB888, RGBA8888) into a much smaller image: each
// target pixel is the mean of the source pixels it covers. One pass over the source.
QImage averaged(const QImage& image, QSize target) {
  const int channels = image.format() == QImage::Format_RGB888 ? 3 : 4;
  const int w = image.width(), h = image.height(), tw = target.width(), th = target.height();
  std::vector<std::uint64_t> sums(static_cast<std::size_t>(tw) * static_cast<std::size_t>(channels));
  std::vector<std::uint32_t> counts(static_cast<std::size_t>(tw));
  std::vector<int> column(static_cast<std::size_t>(w));
  // Maps source columns to target columns once for all rows. From 10 columns to 4, the columns 0-9
  // go to 0 0 0 1 1 2 2 2 3 3.
  for (int x = 0; x < w; ++x) column[static_cast<std::size_t>(x)] = static_cast<int>(std::int64_t{x} * tw / w);
  QImage out(tw, th, channels == 3 ? QImage::Format_RGB888 : QImage::Format_RGBA8888);
  int y = 0;
  for (int ty = 0; ty < th; ++ty) {
    std::fill(sums.begin(), sums.end(), 0);
    std::fill(counts.begin(), counts.end(), 0);
    // `y` carries on from the previous band, so no row is read twice. For 10 rows and 4 bands the
    // ends are 2, 5, 7 and 10; the last end is always the image height, so no row is left out.
    const int yEnd = static_cast<int>((std::int64_t{ty} + 1) * h / th);
    for (; y < yEnd; ++y) {
      const std::uint8_t* row = image.constScanLine(y);
      for (int x = 0; x < w; ++x, row += channels) {
        const auto tx = static_cast<std::size_t>(column[static_cast<std::size_t>(x)]);
        std::uint64_t* sum = &sums[tx * static_cast<std::size_t>(channels)];
        for (int c = 0; c < channels; ++c) sum[c] += row[c];
        ++counts[tx];
      }
    }
    std::uint8_t* dst = out.scanLine(ty);
    for (std::size_t tx = 0; tx < static_cast<std::size_t>(tw); ++tx) {
      // Keeps the division defined even for a column that received no pixel.
      const std::uint32_t n = std::max<std::uint32_t>(1, counts[tx]);
      for (int c = 0; c < channels; ++c) {
        *dst++ = static_cast<std::uint8_t>(
            (sums[tx * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] + n / 2) / n);
      }
    }
  }
  return out;
}

// Never enlarges: an image that already fits is returned as it is. Otherwise the longer side
// becomes `maxPixel` (held to 1-32768) and the other follows the proportions, so 4000x3000 at 200
// becomes 200x150.
QImage fitted(const QImage& image, std::int64_t maxPixel) {
  const int side = static_cast<int>(std::clamp<std::int64_t>(maxPixel, 1, 1 << 15));
  if (image.width() <= side && image.height() <= side) return image;
  QSize target = image.size().scaled(side, side, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
  // The smooth scaler converts byte-per-channel images to 32-bit pixels first, a whole-image
  // copy: such images are averaged here instead.
  if (image.format() == QImage::Format_RGB888 || image.format() == QImage::Format_RGBA8888) {
    return averaged(image, target);
  }
  return image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

// Runs the probe once per process; threads that call at the same time wait until it is done. The
// answer of canRead() does not matter.
void loadReaders() {
  static std::once_flag loaded;
  std::call_once(loaded, [] {
    // Bytes no reader recognises: every reader is loaded and asked whether it can read them.
    QByteArray probe(16, '\0');
    QBuffer buffer(&probe);
    if (!buffer.open(QIODevice::ReadOnly)) return;
    QImageReader reader(&buffer);
    (void)reader.canRead();
  });
}

std::string Failure::describe() const {
  switch (kind) {
    case Case::notAnImage: return l10n::localizedFormat(textDomain, "not an image, or unreadable: %@", {text});
    case Case::cannotEncode: return l10n::localizedFormat(textDomain, "could not encode %@", {text});
  }
  return text;
}

Result<Bytes, Failure> canonicalPNG(std::span<const std::uint8_t> bytes, std::string_view uti) {
  // Trusts the declared type: PNG bytes are copied without being decoded, so this path cannot
  // report notAnImage.
  if (uti == pngType) return Bytes(bytes.begin(), bytes.end());
  auto image = decodeTIFF(bytes);
  // Orientation is not applied, so the PNG holds the pixels as the source stores them.
  if (!image) image = decode(bytes, false);
  if (!image) return fail(Failure::notAnImage(std::string(uti)));
  auto png = encodePNG(*image);
  if (!png) return fail(Failure::cannotEncode(std::string(pngType)));
  return std::move(*png);
}

Result<Bytes, Failure> thumbnailHEIC(std::span<const std::uint8_t> bytes, std::int64_t maxPixel, double quality) {
  // Orientation is applied here because the HEIC is written from pixels alone and would otherwise
  // show the image turned. Decoding to size spares the full-size pixels where the reader can do
  // that.
  auto image = decode(bytes, true, maxPixel);
  // The caller passes no type, so the message has none to name.
  if (!image) return fail(Failure::notAnImage("?"));
  auto heic = encodeHEIC(fitted(*image, maxPixel), quality);
  if (!heic) return fail(Failure::cannotEncode(std::string(heicType)));
  return std::move(*heic);
}

// Asks the reader for the size instead of decoding the image. Empty for bytes no reader recognises
// or whose size it cannot tell.
std::optional<std::pair<std::int64_t, std::int64_t>> dimensions(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return std::nullopt;
  QByteArray data = wrap(bytes);
  QBuffer buffer(&data);
  if (!buffer.open(QIODevice::ReadOnly)) return std::nullopt;
  QImageReader reader(&buffer);
  reader.setAutoTransform(false);
  const QSize size = reader.size();
  if (!size.isValid()) return std::nullopt;
  return std::pair<std::int64_t, std::int64_t>{size.width(), size.height()};
}

Converted canonicalPNGWithThumbnail(std::span<const std::uint8_t> bytes, std::string_view uti, bool wantThumbnail,
                                    std::int64_t maxPixel, double quality) {
  if (uti == pngType) {
    Converted converted{Bytes(bytes.begin(), bytes.end()), std::nullopt};
    if (wantThumbnail) {
      // A thumbnail that cannot be made does not fail the conversion: the PNG bytes are returned
      // without it.
      if (auto thumb = thumbnailHEIC(bytes, maxPixel, quality)) converted.thumbnail = std::move(thumb.value());
    }
    return converted;
  }
  auto image = decodeTIFF(bytes);
  if (!image) image = decode(bytes, false);
  if (!image) return {fail(Failure::notAnImage(std::string(uti))), std::nullopt};
  // The thumbnail is made from the converted image (as if from the PNG bytes), while the PNG
  // is deflated on other threads.
  std::future<std::optional<Bytes>> thumbnail;
  if (wantThumbnail) {
    // The task holds a reference to `image`, which both threads only read. The future is declared
    // after the image, and one from std::async waits in its destructor, so the image outlives the
    // task even when this function is left early.
    thumbnail = std::async(std::launch::async,
                           [&image, maxPixel, quality] { return encodeHEIC(fitted(*image, maxPixel), quality); });
  }
  auto png = encodePNG(*image);
  Converted converted{png ? Result<Bytes, Failure>(std::move(*png))
                          : Result<Bytes, Failure>(fail(Failure::cannotEncode(std::string(pngType)))),
                      std::nullopt};
  if (wantThumbnail) {
    // Waits for the task even when the PNG failed; its result is then dropped.
    auto thumb = thumbnail.get();
    // `png` still counts as holding a value after its bytes were moved out above, so it tells
    // whether the encoding succeeded. A thumbnail is never returned beside a failed PNG.
    if (png && thumb) converted.thumbnail = std::move(*thumb);
  }
  return converted;
}

}  // namespace morvelt::clip::ImagePipeline
