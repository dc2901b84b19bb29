#pragma once
// Where the caret goes after a snippet was pasted: back from the end of the pasted text to the
// snippet's cursor position, or left at the end with a note saying so. The decision in two
// halves: before moving (is a move wanted and possible at all), and after the move (what the
// text applier did). Each decision is logged as "snippet.caret".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "KeyTapCore/TextApplier.h"
#include "MorveltApp/Core/Log/LogLine.h"
#include "MorveltApp/Core/Log/LogLiteral.h"

namespace morvelt::app {

struct SnippetCaret {
  // The farthest the caret is moved back; a longer way leaves it at the end.
  static constexpr std::int64_t longestMove = 500;

  struct Decision {
    enum class Case : std::uint8_t {
      none,       // nothing to move: no cursor position, or nothing was pasted
      stayAtEnd,  // too far, or an application limited to hints
      noTarget,   // the application the text went to is not known
      noApplier,  // no text applier
      move,       // (before moving) move the caret back `cursorBack` characters
      moved,      // the caret moved back
      partial,    // the move stopped after `arrows` of the `cursorBack` steps
      refused,    // the move was refused before any step
    };
    Case kind = Case::none;
    std::int64_t cursorBack = 0;
    std::int64_t arrows = 0;  // partial
    // refused: the refusal's case name, "posted" or "other"
    LogLiteral reason = "other";

    // Whether a note is shown at the caret: the caret is not where the snippet wants it.
    [[nodiscard]] bool showsNote() const noexcept;
    // That note, localised: "the cursor stayed at the end", or, after a move that stopped
    // part-way, that it stopped short; empty when none is shown.
    [[nodiscard]] std::string note() const;
    // The "snippet.caret" record.
    [[nodiscard]] LogLine logLine() const;
    friend bool operator==(const Decision& a, const Decision& b) noexcept {
      return a.kind == b.kind && a.cursorBack == b.cursorBack && a.arrows == b.arrows &&
             a.reason.view() == b.reason.view();
    }
  };

  // Before moving: `none`, `stayAtEnd`, `noTarget`, `noApplier`, or `move`.
  [[nodiscard]] static Decision before(std::optional<std::int64_t> caretOffset, bool pasted, bool lockedToHints,
                                       bool hasTarget, bool hasApplier);
  // After the text applier's move of `cursorBack` steps, which posted `arrowsPosted` of them.
  [[nodiscard]] static Decision after(std::int64_t cursorBack, const keytap::ApplyOutcome& outcome,
                                      std::int64_t arrowsPosted);
};

LogLiteral caseName(SnippetCaret::Decision::Case kind) noexcept;

}  // namespace morvelt::app
