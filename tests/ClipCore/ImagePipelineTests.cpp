/*
 * Feeds encoded pictures to ImagePipeline and checks what comes back by decoding it again, PNG
 * through Qt's reader and HEIC through libheif. The fixture picture is red on the left and blue on
 * the right, so two sampled pixels show whether it was turned and its size shows how it was
 * scaled. PNG results are compared exactly, while thumbnails, being lossy, are compared by colour
 * thresholds. Plain text and a tiny GIF with a huge canvas cover the refusals, the latter with a
 * check on the process's peak memory.
 */
#include <gtest/gtest.h>
#include <libheif/heif.h>
#include <sys/resource.h>

#include "ClipCore/ImagePipeline.h"
#include "ImageFixtures.h"

namespace morvelt::clip {
namespace {

using testing::decoded;
using testing::encodedImage;

// A HEIC image's primary picture.
std::optional<QImage> readHEIC(const Bytes& bytes) {
  heif_context* ctx = heif_context_alloc();
  // Stays empty when a libheif step fails, so callers assert on it before they look at pixels.
  std::optional<QImage> out;
  heif_image_handle* handle = nullptr;
  heif_image* image = nullptr;
  // The context refers to the caller's bytes instead of copying them, so they must outlive it; it
  // is freed before the return. The chain stops at the first failing step, which leaves the later
  // pointers null for the releases below.
  if (heif_context_read_from_memory_without_copy(ctx, bytes.data(), bytes.size(), nullptr).code == heif_error_Ok &&
      heif_context_get_primary_image_handle(ctx, &handle).code == heif_error_Ok &&
      heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr).code ==
          heif_error_Ok) {
    int stride = 0;
    const std::uint8_t* p = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
    const int w = heif_image_get_width(image, heif_channel_interleaved);
    const int h = heif_image_get_height(image, heif_channel_interleaved);
    // The inner QImage merely borrows libheif's plane, with its stride because rows may be padded.
    // The copy gives the result pixels of its own before the image is released.
    out = QImage(p, w, h, stride, QImage::Format_RGB888).copy();
  }
  if (image) heif_image_release(image);
  if (handle) heif_image_handle_release(handle);
  heif_context_free(ctx);
  return out;
}

// Lossy coding shifts colours a little, so the source red (220, 20, 20) gets a margin: red may
// fall by almost 70 and blue rise by almost 80 before the check fails.
bool reddish(QRgb c) { return qRed(c) > 150 && qBlue(c) < 100; }
bool bluish(QRgb c) { return qBlue(c) > 150 && qRed(c) < 100; }

const Bytes garbage{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};

TEST(ImagePipeline, CanonicalPNG) {
  // PNG input is passed through untouched, whatever it holds.
  EXPECT_EQ(ImagePipeline::canonicalPNG(garbage, "public.png").value(), garbage);

  // TIFF to PNG keeps the pixel values, hence the exact comparisons. The halves meet at x = 320,
  // so x = 10 and x = 630 lie well inside the red and the blue one.
  const auto tiff = encodedImage(640, 480, "tiff");
  auto png = ImagePipeline::canonicalPNG(tiff, "public.tiff");
  ASSERT_TRUE(png) << png.error();
  const auto back = decoded(png.value());
  EXPECT_EQ(back.format, "png");
  EXPECT_EQ(back.image.size(), QSize(640, 480));
  EXPECT_EQ(back.image.pixel(10, 240), qRgb(220, 20, 20));
  EXPECT_EQ(back.image.pixel(630, 240), qRgb(20, 20, 220));
  EXPECT_EQ(ImagePipeline::dimensions(png.value()), (std::pair<std::int64_t, std::int64_t>{640, 480}));

  // The same bytes that passed as PNG are refused here: the declared type decides whether they get
  // decoded.
  auto refused = ImagePipeline::canonicalPNG(garbage, "public.tiff");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), ImagePipeline::Failure::notAnImage("public.tiff"));
  EXPECT_EQ(refused.error().describe(), "not an image, or unreadable: public.tiff");
  // The text is the same on both sides, so the kind of failure must take part in the comparison.
  EXPECT_NE(ImagePipeline::Failure::notAnImage("x"), ImagePipeline::Failure::cannotEncode("x"));
}

TEST(ImagePipeline, LargeImagesSurviveTheStripEncoder) {
  // Tall enough for several strips, wide enough for odd row lengths, with an alpha channel.
  QImage image(1001, 2500, QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    // Each channel varies on its own, so shifted rows or swapped channels show up. Alpha runs from
    // 128 to 227; the pixel at (1000, 2499) has red 232, green 195, blue 184 and alpha 128.
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgba(x % 256, y % 256, (x * y) % 256, 128 + x % 100));
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter(&buffer, "tiff").write(image);
  const Bytes tiff(bytes.begin(), bytes.end());
  auto png = ImagePipeline::canonicalPNG(tiff, "public.tiff");
  ASSERT_TRUE(png);
  // Brings the decoded picture to the source's pixel format, so that both sides are compared as
  // unpremultiplied ARGB.
  const auto back = decoded(png.value()).image.convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(back.size(), image.size());
  // Samples the first and last rows and columns, where an error at a strip's or row's end would
  // show, and some in between.
  for (int y : {0, 1, 1000, 2499}) {
    for (int x : {0, 500, 1000}) EXPECT_EQ(back.pixel(x, y), image.pixel(x, y)) << x << "," << y;
  }
}

TEST(ImagePipeline, ThumbnailIsSmallUprightHEIC) {
  auto thumb = ImagePipeline::thumbnailHEIC(encodedImage(4000, 3000, "png"), 128, 0.7);
  ASSERT_TRUE(thumb) << thumb.error();
  auto read = readHEIC(thumb.value());
  ASSERT_TRUE(read);
  // The longer side becomes 128 and the other follows: 3000 × 128 / 4000 = 96.
  EXPECT_EQ(read->size(), QSize(128, 96));

  // A photograph stored sideways with an orientation tag: the thumbnail is turned upright, so
  // the picture's left half (red) ends up on top.
  auto turned = ImagePipeline::thumbnailHEIC(encodedImage(400, 300, "jpeg", QImageIOHandler::TransformationRotate90),
                                             128, 0.7);
  ASSERT_TRUE(turned);
  read = readHEIC(turned.value());
  ASSERT_TRUE(read);
  // Turned upright, 400 × 300 becomes 300 × 400, so now the height is the side limited to 128 and
  // the width is 300 × 128 / 400 = 96.
  EXPECT_EQ(read->size(), QSize(96, 128));
  EXPECT_TRUE(reddish(read->pixel(48, 5)));
  EXPECT_TRUE(bluish(read->pixel(48, 122)));

  // Small images are not enlarged.
  read = readHEIC(ImagePipeline::thumbnailHEIC(encodedImage(40, 30, "png"), 128, 0.7).value());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->size(), QSize(40, 30));
  EXPECT_TRUE(reddish(read->pixel(2, 15)));
  EXPECT_TRUE(bluish(read->pixel(37, 15)));

  auto refused = ImagePipeline::thumbnailHEIC(garbage, 128, 0.7);
  ASSERT_FALSE(refused);
  // No type is passed to thumbnailHEIC, so the failure carries "?" in its place.
  EXPECT_EQ(refused.error(), ImagePipeline::Failure::notAnImage("?"));
}

TEST(ImagePipeline, ATIFFGivesItsPNGAndThumbnailFromOneDecoding) {
  const auto tiff = encodedImage(1000, 750, "tiff");
  auto converted = ImagePipeline::canonicalPNGWithThumbnail(tiff, "public.tiff", true, 128, 0.7);
  ASSERT_TRUE(converted.png);
  EXPECT_EQ(decoded(converted.png.value()).image.size(), QSize(1000, 750));
  ASSERT_TRUE(converted.thumbnail);
  auto read = readHEIC(*converted.thumbnail);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->size(), QSize(128, 96));
  EXPECT_TRUE(reddish(read->pixel(3, 48)));
  EXPECT_TRUE(bluish(read->pixel(124, 48)));

  // Not asked for, none is made; an unreadable image gives neither.
  EXPECT_FALSE(ImagePipeline::canonicalPNGWithThumbnail(tiff, "public.tiff", false, 128, 0.7).thumbnail);
  auto refused = ImagePipeline::canonicalPNGWithThumbnail(garbage, "public.tiff", true, 128, 0.7);
  EXPECT_FALSE(refused.png);
  EXPECT_FALSE(refused.thumbnail);
}

// Memory the process has held at most so far, in bytes.
std::int64_t peakMemory() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  // Linux reports ru_maxrss in kilobytes. It is a high-water mark that does not fall when memory
  // is freed.
  return static_cast<std::int64_t>(usage.ru_maxrss) * 1024;
}

TEST(ImagePipeline, AFewBytesDeclaringAHugeCanvasAreNeverDecoded) {
  // A 35-byte GIF whose screen is 11,000 × 11,000 pixels around a single pixel: decoded, it
  // would take half a gigabyte.
  const Bytes gif{'G',  'I',  'F', '8', '9', 'a', 0xF8, 0x2A, 0xF8, 0x2A, 0x80, 0, 0, 0,    0,    0, 0xFF, 0xFF,
                  0xFF, 0x2C, 0,   0,   0,   0,   1,    0,    1,    0,    0,    2, 2, 0x44, 0x01, 0, 0x3B};
  // The size must be readable first, so that the refusals below are due to the canvas and not to
  // malformed bytes. The screen's bytes F8 2A are little-endian 0x2AF8, which is 11,000.
  ASSERT_TRUE(ImagePipeline::dimensions(gif)) << "a valid GIF";
  const auto before = peakMemory();
  const auto thumbnail = ImagePipeline::thumbnailHEIC(gif, ImagePipeline::thumbnailPixels, 0.7);
  ASSERT_FALSE(thumbnail);
  EXPECT_EQ(thumbnail.error(), ImagePipeline::Failure::notAnImage("?"));
  const auto converted = ImagePipeline::canonicalPNGWithThumbnail(gif, "com.compuserve.gif", true, 128, 0.7);
  EXPECT_FALSE(converted.png);
  EXPECT_FALSE(converted.thumbnail);
  // The allowance is 64 MiB of growth beyond the earlier peak; the canvas at four bytes a pixel
  // would take 484,000,000 bytes.
  EXPECT_LT(peakMemory() - before, 64LL << 20) << "the canvas was decoded";

  // A canvas within the limit is decoded as before.
  EXPECT_TRUE(ImagePipeline::thumbnailHEIC(encodedImage(4000, 3000, "png"), 128, 0.7));
}

TEST(ImagePipeline, Dimensions) {
  EXPECT_EQ(ImagePipeline::dimensions(encodedImage(640, 480, "png")),
            (std::pair<std::int64_t, std::int64_t>{640, 480}));
  EXPECT_EQ(ImagePipeline::dimensions(garbage), std::nullopt);
  // Empty input gives no value rather than a size of 0 × 0.
  EXPECT_EQ(ImagePipeline::dimensions(Bytes{}), std::nullopt);
}

}  // namespace
}  // namespace morvelt::clip
