// The line comparison of two texts (the older, a "--" line, the newer): the unchanged, removed
// and changed lines give back the older text's lines, the unchanged, added and changed ones
// the newer text's, and folding hides only unchanged lines.

#include "FuzzInput.h"
#include "TextTransform/TextDiff.h"

using namespace morvelt;
using transform::LineChange;
using transform::TextDiff;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto texts = fuzz::parts(fuzz::text(data, size), 2);
  const auto older = TextDiff::split(texts[0]);
  const auto newer = TextDiff::split(texts[1]);
  const auto changes = TextDiff::unfolded(older, newer);
  std::size_t x = 0;
  std::size_t y = 0;
  for (const auto& change : changes) {
    if (const auto* same = change.as<LineChange::Same>()) {
      fuzz::require(x < older.size() && y < newer.size() && same->line == older[x] && same->line == newer[y],
                    "an unchanged line is in both texts");
      ++x;
      ++y;
    } else if (const auto* removed = change.as<LineChange::Removed>()) {
      fuzz::require(x < older.size() && removed->line == older[x], "a removed line is the older text's");
      ++x;
    } else if (const auto* added = change.as<LineChange::Added>()) {
      fuzz::require(y < newer.size() && added->line == newer[y], "an added line is the newer text's");
      ++y;
    } else if (const auto* changed = change.as<LineChange::Changed>()) {
      fuzz::require(x < older.size() && y < newer.size() && changed->old == older[x] && changed->new_ == newer[y],
                    "a changed line pairs a line of each text");
      ++x;
      ++y;
    }
  }
  fuzz::require(x == older.size() && y == newer.size(), "every line is accounted for");
  const auto folded = TextDiff::fold(changes);
  (void)TextDiff::summary(folded);
  fuzz::require(TextDiff::summary(folded) == TextDiff::summary(changes), "folding hides only unchanged lines");
  return 0;
}
