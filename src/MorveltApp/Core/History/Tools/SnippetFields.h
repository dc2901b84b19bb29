#pragma once
// Pasting a snippet with placeholders from the history panel: a snippet with fields opens the
// fields card (with the values last typed for it), one without fields pastes at once; every
// edit renders the preview again and is remembered; Return renders and pastes. The values
// typed for each snippet are kept for the life of the panel, in memory only.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "MorveltApp/Core/History/Tools/SnippetCard.h"
#include "MorveltApp/Core/History/Tools/SnippetMoment.h"
#include "MorveltApp/Core/Log/LogLine.h"
#include "Platform/Base/Uuid.h"

namespace morvelt::app {

class SnippetFields {
 public:
  using Values = SnippetCard::Values;

  // A rendered snippet to paste: the panel logs `log`, closes (reason pasted) and pastes the
  // text, moving the caret back by `cursorBack` characters when there is one.
  struct Paste {
    std::string text;
    std::optional<std::size_t> cursorBack;
    LogLine log;
  };

  // What opening a card comes to: a paste at once (no fields), or the card with the values its
  // inputs start with and its first preview.
  struct Opening {
    SnippetCard card;
    std::optional<Paste> pasteNow;
    std::vector<std::string> inputs;
    std::string preview;
  };

  Opening open(SnippetCard card, const SnippetMoment& moment) const;
  // After any input changed: keeps the values and gives the new preview.
  std::string edited(const SnippetCard& card, const std::vector<std::string>& inputs, const SnippetMoment& moment);
  // Return: keeps the values (when the card has fields) and renders the paste.
  Paste paste(const SnippetCard& card, const std::vector<std::string>& inputs, const SnippetMoment& moment);

  // The values last typed for a snippet (none yet: empty).
  [[nodiscard]] Values remembered(const Uuid& snippetID) const;

  // The input Tab (+1) or Shift+Tab (-1) moves to from input `from` (0 when it is not one of
  // them), wrapping around; nothing without inputs.
  static std::optional<std::size_t> focusAfter(std::optional<std::size_t> from, int step, std::size_t count);

 private:
  Paste rendered(const SnippetCard& card, const Values& values, const SnippetMoment& moment) const;

  std::map<Uuid, Values> last_;
};

}  // namespace morvelt::app
