#pragma once
// The history panel's compare view, apart from its drawing: when two marked items are compared
// (and when they are refused), which view a report opens in, the card's wording, the switch
// between the line view and the JSON view, and what a screen reader is given.
//
// The panel notes its dismissal count before it fetches the texts and passes `dismissed` (the
// count moved) with each answer.

#include <cstddef>
#include <optional>
#include <string>

#include "MorveltApp/Core/History/Tools/CompareReport.h"
#include "MorveltApp/Core/History/Tools/ToolJob.h"
#include "MorveltApp/Core/History/Tools/ToolStep.h"

namespace morvelt::app {

class CompareTool final {
 public:
  CompareTool() = delete;

  using Mode = CompareReport::Mode;

  // The longest text compared, in UTF-8 bytes, for each of the two.
  static constexpr std::size_t inputLimit = 262'144;
  // Rows given to a screen reader; the rest are counted.
  static constexpr std::size_t spokenRows = 500;

  // The open compare card: the report and the view it shows.
  struct Card {
    CompareReport report;
    Mode mode = Mode::text;
    friend bool operator==(const Card&, const Card&) = default;
  };

  // After the two texts arrived (the older one first; a missing older text need not wait for
  // the newer one): refused ("Mark exactly two text entries", also after the panel closed;
  // "Too long to compare"), dropped (the panel closed meanwhile), or the comparison to run.
  static ToolStep<ToolJob<CompareReport>> begin(const std::optional<std::string>& older,
                                                const std::optional<std::string>& newer, bool dismissed);
  // After the comparison answered (nothing: the deadline came first): the card to show, in
  // the JSON view when both texts are JSON.
  static ToolStep<Card> end(std::optional<CompareReport> report, bool dismissed);

  // "Compare: older → newer", the hint (with Ctrl+J only when there is a JSON view), the
  // sentence spoken when the card opens.
  static std::string title();
  static std::string hint(const Card& card);
  static std::string announcement(const Card& card);
  // The switch's title, naming the view it switches to; nothing without a JSON view.
  static std::optional<std::string> toggleTitle(const Card& card);
  static std::string toggleKey();
  // The same report in the other view (the switch or Ctrl+J); nothing without a JSON view.
  static std::optional<Card> toggled(const Card& card);
  // "100 more lines" past the first `spokenRows` rows of the view shown; nothing up to them.
  static std::optional<std::string> unspokenRows(const Card& card);
};

}  // namespace morvelt::app
