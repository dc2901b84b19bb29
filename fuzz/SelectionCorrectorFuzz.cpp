// The selection corrector on any selected text, in its three modes, with the shipped models
// and the real US, Ukrainian and Russian layouts: every edit replaces its own stretch of the
// text, in order, and applying the edits gives the corrected text.

#include <memory>

#include "FuzzInput.h"
#include "LayoutCore/ExceptionKey.h"
#include "LayoutCore/ExceptionRow.h"
#include "LayoutCore/NGramModelSet.h"
#include "LayoutCore/SelectionCorrector.h"
#include "LayoutXkb/XkbLayoutDecoder.h"

using namespace morvelt;
using layout::LayoutTable;
using layout::SelectionCorrection;

namespace {

struct Engine {
  std::vector<LayoutTable> layouts;
  std::unique_ptr<layout::SelectionCorrector> corrector;
};

const Engine& engine() {
  static const Engine made = [] {
    Engine e;
    auto models = layout::NGramModelSet::load(fuzz::sourceDirectory() / "resources/Models/morvelt-models.mvtm");
    fuzz::require(models.ok(), "the shipped models load");
    for (const char* id :
         {"com.apple.keylayout.US", "com.apple.keylayout.Ukrainian-PC", "com.apple.keylayout.RussianWin"}) {
      auto table = xkb::decodeInputSource(id);
      fuzz::require(table.ok(), "the XKB layouts decode");
      e.layouts.push_back(std::move(table).value());
    }
    auto exceptions = std::make_shared<layout::ExceptionIndex>();
    if (const auto key = layout::ExceptionKey::fromText("ghbdsn", e.layouts[0])) {
      exceptions->reload({layout::ExceptionRow::hardSkip(*key, "", "ghbdsn", 0)});
    }
    const layout::LayoutDetector detector(models->models, layout::AggressivenessLevel::balanced());
    e.corrector = std::make_unique<layout::SelectionCorrector>(detector, e.layouts,
                                                               layout::AggressivenessLevel::balanced(), exceptions);
    return e;
  }();
  return made;
}

void requireConsistent(std::string_view text, const SelectionCorrection& c) {
  fuzz::require(c.original == text, "the result keeps the original");
  std::size_t end = 0;
  for (const auto& e : c.edits) {
    fuzz::require(e.range.lowerBound >= end && e.range.upperBound <= text.size(), "edits are in order and apart");
    fuzz::require(e.range.of(text) == e.original, "an edit names the text it replaces");
    end = e.range.upperBound;
  }
  for (const auto& s : c.skipped) {
    fuzz::require(s.range.upperBound <= text.size() && s.range.of(text) == s.text, "a skip names its text");
  }
  fuzz::require(SelectionCorrection::apply(c.edits, text) == c.corrected, "the edits give the corrected text");
  fuzz::require(c.guardSkipRatio >= 0 && c.guardSkipRatio <= 1, "the guard ratio is a ratio");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Engine& e = engine();
  const std::string_view text = fuzz::text(data, size);
  requireConsistent(text, e.corrector->correct(text, e.layouts[0], ""));
  requireConsistent(text, e.corrector->correct(text, e.layouts[1], "org.example.Editor"));
  requireConsistent(text, e.corrector->force(text, e.layouts[0], ""));
  for (const auto& word : e.corrector->ladder(text, e.layouts[0])) {
    // The word, and up to the cap of characters off its end, with and without its leading ones.
    fuzz::require(
        !word.steps.empty() && word.steps.size() <= 2 * (layout::SelectionCorrector::maximumTrimmedCharacters + 1),
        "a word has its candidates, at most the cap");
  }
  return 0;
}
