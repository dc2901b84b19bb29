#pragma once
// Everything the inspector card needs to show one text, worked out in one go: TextInspector's
// findings and their counts by kind, the fixes that would change something, and a display
// copy of the text where hidden characters become readable tags (⟦ZWSP⟧, "·", "⏎") with a
// highlight and a spoken label for each finding. Made off the main thread and handed over as a
// value, with no widgets in it.

#include <array>
#include <atomic>
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "MorveltApp/Core/History/Tools/TextSpan.h"
#include "TextTransform/CharacterFindings.h"

namespace morvelt::app {

struct InspectorReport {
  using Kind = transform::InspectorFinding::Kind;
  using Fix = transform::InspectorFix;

  // The fixes of one kind each, in their order (every fix but `all`).
  static constexpr std::array<Fix, 5> singles{Fix::oneScript, Fix::plainSpaces, Fix::dropInvisible,
                                              Fix::unixLineEndings, Fix::nfc};

  std::string text;                                   // the inspected text, unchanged
  std::vector<transform::InspectorFinding> findings;  // in TextInspector's order
  std::map<Kind, std::size_t> counts;                 // kinds without findings have no entry
  std::set<Fix> changing;                             // holds `all` exactly when it holds another fix
  std::string display;                                // the text with hidden characters made visible
  std::vector<TextSpan> marks;                        // per finding, in `display`; {0, 0} for none
  std::vector<std::string> labels;                    // per finding: its scalars by code point and name

  friend bool operator==(const InspectorReport&, const InspectorReport&) = default;

  // The whole report. Runs the five fix checks beside the findings pass; any thread.
  static InspectorReport of(std::string text);
  // The same, giving up (nothing) once `cancelled` is set.
  static std::optional<InspectorReport> of(std::string text, const std::atomic<bool>& cancelled);

  // One line: "2 unusual spaces · 1 invisible characters", or "Nothing suspicious".
  [[nodiscard]] std::string summary() const;

  // The visible stand-in of a hidden scalar: "⟦ZWSP⟧", or "⟦U+XXXX⟧" for one without a tag.
  static std::string tag(char32_t scalar);
  // A scalar as a screen reader says it: "U+200B ZERO WIDTH SPACE" (its Unicode name, else its
  // name alias, else the name of a control character), or "U+XXXX" alone.
  static std::string describe(char32_t scalar);

 private:
  struct Shown {
    std::string display;
    std::vector<TextSpan> marks;
  };
  static std::optional<Shown> shown(std::string_view text, const std::vector<transform::InspectorFinding>& findings,
                                    const std::atomic<bool>* cancelled);
};

}  // namespace morvelt::app
