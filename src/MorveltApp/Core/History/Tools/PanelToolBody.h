#pragma once
// The body of one of the history panel's tool cards as the panel's window draws it: the
// inspector (its report and the fix buttons), the comparison (the view shown and its switch)
// or a snippet's fields (the inputs, what they start with, the first preview). What the user
// does in the body comes back through its closures; keys go through the panel as usual.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "MorveltApp/Core/History/Tools/CompareTool.h"
#include "MorveltApp/Core/History/Tools/InspectorReport.h"
#include "MorveltApp/Core/History/Tools/SnippetCard.h"

namespace morvelt::app {

struct PanelToolBody {
  enum class Kind : std::uint8_t { inspector, compare, snippetFields };

  Kind kind = Kind::inspector;
  std::optional<InspectorReport> report;     // inspector
  std::optional<CompareTool::Card> compare;  // compare
  std::optional<SnippetCard> snippet;        // snippetFields
  std::vector<std::string> inputs;           // snippetFields: what each input starts with
  std::string preview;                       // snippetFields: the first preview

  // A fix button (inspector).
  std::function<void(transform::InspectorFix)> fix;
  // The switch between the line and JSON views (compare).
  std::function<void()> toggle;
  // The inputs' texts after an edit; answers the new preview (snippetFields).
  std::function<std::string(const std::vector<std::string>& inputs)> edited;
  // Return and Escape in an input (snippetFields).
  std::function<void()> paste;
  std::function<void()> escape;
};

}  // namespace morvelt::app
