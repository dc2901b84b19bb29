#include "LayoutCore/SelectionCorrection.h"

namespace morvelt::layout {

std::string SelectionCorrection::apply(const std::vector<Edit>& edits, std::string_view text) {
  // Built front to back in one pass: replacing in place from the back would move the rest of
  // the text once per edit.
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  for (const Edit& edit : edits) {
    if (edit.range.lowerBound < copied || edit.range.upperBound > text.size() ||
        edit.range.lowerBound > edit.range.upperBound) {
      continue;
    }
    out.append(text.substr(copied, edit.range.lowerBound - copied));
    out.append(edit.replacement);
    copied = edit.range.upperBound;
  }
  out.append(text.substr(copied));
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
