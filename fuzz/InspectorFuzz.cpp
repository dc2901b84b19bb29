// Any bytes through the character checks: every finding points into the text, and each fix
// gives a text the checks can read again.

#include "FuzzInput.h"
#include "TextTransform/CharacterFindings.h"

using namespace morvelt;
using namespace morvelt::transform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text(data, size);
  const auto findings = TextInspector::findings(text);
  for (const auto& finding : findings) {
    fuzz::require(finding.range.lowerBound < finding.range.upperBound && finding.range.upperBound <= text.size(),
                  "a finding lies inside the text");
  }
  (void)TextInspector::counts(findings);
  for (const InspectorFix fix : allInspectorFixes) {
    const std::string fixed = TextInspector::apply(fix, text);
    (void)TextInspector::changes(fix, text);
    (void)TextInspector::findings(fixed);
  }
  return 0;
}
