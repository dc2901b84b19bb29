#pragma once
// The card that shows what a transformation, a merge or an inspector fix made of a text: the
// text itself (what Return pastes), a title (the chain's or the fix's name) and a hint with
// the number of lines. A fix result also keeps the report it was made from, so Escape brings
// that inspector back.

#include <cstddef>
#include <optional>
#include <string>

#include "MorveltApp/Core/History/Tools/InspectorReport.h"

namespace morvelt::app {

struct ResultCard {
  std::string text;
  std::string title;
  std::optional<InspectorReport> fixedFrom;  // fix results only

  static ResultCard transformed(std::string text, std::string title);
  static ResultCard fixed(std::string text, std::string title, InspectorReport from);

  [[nodiscard]] bool isFix() const noexcept { return fixedFrom.has_value(); }
  // "3 lines · ↩ paste · Esc — back" (one form for every count).
  [[nodiscard]] std::string hint() const;
  // What a screen reader says when the card opens.
  static std::string announcement();
  // Pieces of the text cut at every line break, empty ones counted: 1 for an empty text and
  // for a text without line breaks, one more for a final line break.
  static std::size_t lineCount(const std::string& text);

  friend bool operator==(const ResultCard&, const ResultCard&) = default;
};

}  // namespace morvelt::app
