// The secret filter on any copied text, with the built-in detectors and user patterns. The
// input is up to four patterns, one per line, a "--" line, then the text. Every detector
// searches under its time limit, so no pattern holds the scan; a rejection's range lies on
// the text's character boundaries.

#include "ClipCore/SecretFilter.h"
#include "FuzzInput.h"

using namespace morvelt;
using clip::SecretFilter;

namespace {

void requireSound(std::string_view text, const clip::SecretVerdict& verdict) {
  if (!verdict.range) return;
  fuzz::require(verdict.isReject(), "only a rejection has a range");
  fuzz::require(verdict.range->lowerBound <= verdict.range->upperBound && verdict.range->upperBound <= text.size(),
                "a rejection's range lies inside the text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto halves = fuzz::parts(fuzz::text(data, size), 2);
  std::vector<std::string> patterns;
  std::string_view lines = halves[0];
  while (!lines.empty() && patterns.size() < 4) {
    const std::size_t feed = lines.find('\n');
    patterns.emplace_back(lines.substr(0, feed));
    lines = feed == std::string_view::npos ? std::string_view{} : lines.substr(feed + 1);
  }
  const std::string_view text = halves[1];

  static const SecretFilter bundled(clip::DetectorSet::bundled(), clip::allDetectorIDSet());
  requireSound(text, bundled.scan(text));
  auto withPatterns = SecretFilter::withUserPatterns(clip::DetectorSet::bundled(), patterns,
                                                     {clip::DetectorID::userPattern, clip::DetectorID::pan});
  if (!withPatterns) return 0;
  const auto verdict = withPatterns->scan(text);
  requireSound(text, verdict);
  for (const std::size_t position : verdict.newlyTimedOut) {
    fuzz::require(position < patterns.size(), "a timed-out pattern is one of the user's");
  }
  (void)SecretFilter::shannonEntropy(text);
  (void)SecretFilter::ibanMod97(text);
  (void)SecretFilter::cardCheck(text);
  return 0;
}
