#pragma once
// The history panel's character inspector, apart from its drawing: when an item's text is
// inspected (and when it is refused), the card's wording, which fix a key or button picks,
// and the fixes, which run under the panel's deadline and end in a result card.
//
// The panel notes its dismissal count before each wait and passes `dismissed` (the count
// moved) with the answer; a fix's answer also needs the inspector card still open with the
// report the fix started from (`stillShown`).

#include <cstddef>
#include <optional>
#include <string>

#include "MorveltApp/Core/History/PanelCommand.h"
#include "MorveltApp/Core/History/Tools/InspectorReport.h"
#include "MorveltApp/Core/History/Tools/ResultCard.h"
#include "MorveltApp/Core/History/Tools/ToolJob.h"
#include "MorveltApp/Core/History/Tools/ToolStep.h"

namespace morvelt::app {

class InspectorTool final {
 public:
  InspectorTool() = delete;

  using Fix = transform::InspectorFix;

  // The longest text inspected, in UTF-8 bytes (a text of exactly this size is inspected).
  static constexpr std::size_t inputLimit = 262'144;
  // Findings (and their spoken labels) given to a screen reader; the rest are counted.
  static constexpr std::size_t spokenFindings = 500;

  // After the item's text arrived: refused ("Only text can be checked", "Too long to check"),
  // dropped (the panel closed meanwhile), or the inspection to run.
  static ToolStep<ToolJob<InspectorReport>> begin(std::optional<std::string> text, bool dismissed);
  // After the inspection answered (nothing: the deadline came first): the report to show.
  static ToolStep<InspectorReport> end(std::optional<InspectorReport> report, bool dismissed);

  // The card: title "What is in this text", its hint ("Ctrl+1…6 — fix · Esc — close"), and
  // the sentence spoken when it opens.
  static std::string title();
  static std::string hint();
  static std::string announcement(const InspectorReport& report);
  // The fix buttons, in fix order: title, whether it is offered, its key.
  static std::string fixName(Fix fix);
  static bool offers(const InspectorReport& report, Fix fix);
  static std::string fixKey(Fix fix);
  // The fix a command picks over the inspector card: Ctrl+1 to Ctrl+6 (pasteIndex 1 to 6) pick
  // the fixes in order, when the report offers that fix; nothing for anything else.
  static std::optional<Fix> fixFor(const PanelCommand& command, const InspectorReport& report);
  // "12 more findings" past the first `spokenFindings`; nothing up to them.
  static std::optional<std::string> unspokenFindings(const InspectorReport& report);

  // A fix to run on the report's text, under the panel's deadline.
  static ToolJob<std::string> fixJob(Fix fix, const InspectorReport& report);
  // After a fix answered (nothing: the deadline came first): the result card titled with the
  // fix's name; dropped when the panel closed or the card no longer shows that report;
  // "Too long to check" (the inspector stays open) when it came too late.
  static ToolStep<ResultCard> fixed(std::optional<std::string> text, Fix fix, const InspectorReport& from,
                                    bool dismissed, bool stillShown);
};

}  // namespace morvelt::app
