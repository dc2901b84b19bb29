#pragma once
// The result of correcting a stretch of existing text (a selection, the last word, the line
// to the caret): the replacements made, the pieces left alone with their reason, and the
// words whose conversion was considered and given up.

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "LayoutCore/GuardList.h"
#include "LayoutCore/LanguageTag.h"
#include "LayoutCore/Tokenizer.h"

namespace morvelt::layout {

// One replacement in the text given to the pass.
struct Edit {
  TextRange range;
  std::string original;     // the text of `range`
  std::string replacement;  // the new text
  // How strongly the models prefer the replacement (its score minus the typed text's); 0
  // for punctuation retyped on the same keys.
  double margin = 0;
  std::string targetSourceID;  // the layout the text is converted to
  std::string typedSourceID;   // the layout the text was typed in

  friend bool operator==(const Edit&, const Edit&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Edit& e) {
    return os << "Edit(" << e.range << " \"" << e.original << "\" -> \"" << e.replacement << "\" " << e.margin << ' '
              << e.typedSourceID << " -> " << e.targetSourceID << ')';
  }
};

// A span or word left alone by a guard or by the user's never-correct rule.
struct Skip {
  TextRange range;
  std::string text;
  GuardReason reason = GuardReason::tooShort;

  friend bool operator==(const Skip&, const Skip&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Skip& s) {
    return os << "Skip(" << s.range << " \"" << s.text << "\" " << name(s.reason) << ')';
  }
};

// A word whose replacement failed the guards or the lexicon veto.
struct Abandoned {
  TextRange range;
  std::string original;
  std::optional<std::string> pooledText;  // the refused replacement
  std::optional<double> pooledMargin;     // always absent
  std::string outvotedText;               // the word's own best reading; empty when none

  friend bool operator==(const Abandoned&, const Abandoned&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Abandoned& a) {
    return os << "Abandoned(" << a.range << " \"" << a.original << "\" -> \"" << a.pooledText.value_or("")
              << "\" outvoted \"" << a.outvotedText << "\")";
  }
};

struct SelectionCorrection {
  std::string original;                       // the text given to the pass
  std::vector<Edit> edits;                    // ascending by the lower bound of their ranges, never overlapping
  std::string corrected;                      // `original` with every edit applied
  std::vector<Skip> skipped;                  // in order of discovery; none with the range of an edit
  double guardSkipRatio = 0;                  // spans refused by the span guards / all spans
  std::optional<LanguageTag> pooledLanguage;  // uk or ru when the text was pooled to one of them
  std::vector<Abandoned> abandoned;           // empty in forced mode

  // The correction of a text followed by `tail`, which is left as it is: both texts get the
  // tail, and every range keeps covering the same characters.
  [[nodiscard]] SelectionCorrection appendingTail(std::string_view tail) const;

  // `text` with each edit's range replaced by its replacement. The edits are in text order and
  // apart, as a pass gives them; one that overlaps an earlier one or lies outside the text is
  // left out.
  [[nodiscard]] static std::string apply(const std::vector<Edit>& edits, std::string_view text);

  friend bool operator==(const SelectionCorrection&, const SelectionCorrection&) = default;
};

}  // namespace morvelt::layout
