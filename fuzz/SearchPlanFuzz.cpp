// The search plan of any typed query, with the layout re-typings of the real US, Ukrainian
// and Russian layouts: at most the plan's limits, every expression a well-formed FTS5 operand
// of quoted terms.

#include <memory>

#include "ClipCore/ClipSearch.h"
#include "FuzzInput.h"
#include "LayoutXkb/XkbLayoutDecoder.h"

using namespace morvelt;

namespace {

const clip::ClipSearch& search() {
  static const clip::ClipSearch made = [] {
    std::vector<layout::LayoutTable> layouts;
    for (const char* id :
         {"com.apple.keylayout.US", "com.apple.keylayout.Ukrainian-PC", "com.apple.keylayout.RussianWin"}) {
      auto table = xkb::decodeInputSource(id);
      fuzz::require(table.ok(), "the XKB layouts decode");
      layouts.push_back(std::move(table).value());
    }
    return clip::ClipSearch(std::make_shared<clip::LayoutCoreQueryExpander>(std::move(layouts)),
                            clip::ClipSearch::maxVariants, clip::ClipSearch::maxTerms);
  }();
  return made;
}

// Outside double quotes an expression holds only the joining words and spaces.
bool wellFormed(std::string_view expr) {
  bool quoted = false;
  std::string outside;
  for (std::size_t i = 0; i < expr.size(); ++i) {
    if (expr[i] == '"') {
      if (quoted && i + 1 < expr.size() && expr[i + 1] == '"') {
        ++i;
        continue;
      }
      quoted = !quoted;
      continue;
    }
    if (!quoted) outside.push_back(expr[i]);
  }
  if (quoted) return false;
  for (char c : outside) {
    if (c != ' ' && c != 'A' && c != 'N' && c != 'D' && c != 'O' && c != 'R' && c != '*' && c != '(' && c != ')') {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view query = fuzz::text(data, size);
  const auto plan = search().matchPlan(query);
  fuzz::require(static_cast<std::int64_t>(plan.size()) <= clip::ClipSearch::maxVariants, "the plan keeps its limit");
  for (const auto& match : plan) fuzz::require(wellFormed(match.expr), "an expression is quoted terms");
  (void)clip::FTS5Query::allTerms(query);
  return 0;
}
