#include "LayoutCore/SelectionCorrection.h"

namespace morvelt::layout {

std::string SelectionCorrection::apply(const std::vector<Edit>& edits, std::string_view text) {
  std::string out(text);
  for (auto edit = edits.rbegin(); edit != edits.rend(); ++edit) {
    if (edit->range.upperBound > out.size() || edit->range.lowerBound > edit->range.upperBound) continue;
    out.replace(edit->range.lowerBound, edit->range.length(), edit->replacement);
  }
  return out;
}

SelectionCorrection SelectionCorrection::appendingTail(std::string_view tail) const {
  SelectionCorrection extended = *this;
  if (tail.empty()) return extended;
  // The prefix is unchanged, so every range keeps its byte offsets.
  extended.original.append(tail);
  extended.corrected.append(tail);
  return extended;
}

}  // namespace morvelt::layout
