#pragma once
// Image captures: re-encoding as PNG, small HEIC thumbnails for lists, pixel sizes. Pure
// functions over encoded bytes; any thread, once the image readers are loaded (`loadReaders`).

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "ClipCore/ClipItem.h"
#include "Platform/Base/Result.h"

namespace morvelt::clip::ImagePipeline {

// The longer side of a thumbnail, in pixels.
inline constexpr std::int64_t thumbnailPixels = 128;
// The lossy quality of a thumbnail, from 0 to 1.
inline constexpr double thumbnailQuality = 0.7;
// Images whose decoded pixels would need more than this many megabytes are refused.
inline constexpr int decodeLimitMegabytes = 512;
// The largest canvas an image may declare and still be decoded, checked before any pixel is:
// 64 megapixels, 256 MB decoded, so that the copy a conversion or a thumbnail makes fits the
// decode limit too. A few bytes can declare a canvas of any size; a larger one is stored as it
// came, without conversion or thumbnail.
inline constexpr std::int64_t decodeLimitPixels = 64LL * 1024 * 1024;

// Loads every image reader once, on the calling thread, which must last until the process
// ends (the main thread); later calls do nothing. The readers are Qt's image format plugins:
// loaded on first use, they would belong to whichever thread decoded first. Without an
// application object, Qt also takes the first thread that makes one of its objects for its main
// thread, and a decoding thread that ends before the process does leaves Qt's exit to release
// that thread's data twice (the heap is corrupted at exit). Whoever decodes on a thread of its
// own calls this first, from the thread that owns it.
void loadReaders();

struct Failure {
  enum class Case : std::uint8_t { notAnImage, cannotEncode };
  Case kind = Case::notAnImage;
  // notAnImage: the type the bytes were given as ("?" when none); cannotEncode: the output type.
  std::string text;

  static Failure notAnImage(std::string type) { return {Case::notAnImage, std::move(type)}; }
  static Failure cannotEncode(std::string type) { return {Case::cannotEncode, std::move(type)}; }
  // "not an image, or unreadable: <text>" / "could not encode <text>", localised.
  [[nodiscard]] std::string describe() const;
  friend bool operator==(const Failure&, const Failure&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Failure& f) { return os << f.describe(); }
};

// PNG bytes of the first image in `bytes`; PNG input ("public.png") comes back unchanged
// without being decoded.
Result<Bytes, Failure> canonicalPNG(std::span<const std::uint8_t> bytes, std::string_view uti);

// A HEIC thumbnail whose longer side is at most `maxPixel` (never enlarged), upright (the
// image's orientation applied), at the given quality.
Result<Bytes, Failure> thumbnailHEIC(std::span<const std::uint8_t> bytes, std::int64_t maxPixel, double quality);

// The pixel width and height as stored (before any orientation); nothing for bytes that are
// not an image.
std::optional<std::pair<std::int64_t, std::int64_t>> dimensions(std::span<const std::uint8_t> bytes);

// Both conversions of one image decoded once: what the capture of a non-PNG image needs.
struct Converted {
  Result<Bytes, Failure> png;
  std::optional<Bytes> thumbnail;  // made only when asked and possible
};
Converted canonicalPNGWithThumbnail(std::span<const std::uint8_t> bytes, std::string_view uti, bool wantThumbnail,
                                    std::int64_t maxPixel, double quality);

}  // namespace morvelt::clip::ImagePipeline
