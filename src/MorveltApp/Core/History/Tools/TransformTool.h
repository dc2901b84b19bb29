#pragma once
// Transforming a history item, or merging marked items, from the history panel: the texts to
// work on, the transform menu to offer (the built-in recipes and the user's chains for one
// item, the ways of merging for marks) and what the picked entry gives: a result card, a
// sentence that is only spoken (the transformation failed), or nothing (the panel closed, the
// menu was dismissed, fewer than two texts to merge). Transformations run on the calling
// thread; their regular-expression steps keep their own deadline.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "MorveltApp/Core/History/Tools/ResultCard.h"
#include "MorveltApp/Core/History/Tools/ToolStep.h"
#include "MorveltApp/Core/Libraries/TransformMenuNode.h"
#include "MorveltApp/Core/Libraries/TransformOption.h"
#include "TextTransform/TransformStep.h"

namespace morvelt::app {

class TransformTool final {
 public:
  TransformTool() = delete;

  // What a transform or merge works on.
  struct Texts {
    std::optional<std::string> item;   // the selected item's text (transform)
    bool marked = false;               // marks were given (merge)
    std::vector<std::string> merging;  // the marked items' texts, in the marks' order
    std::size_t skipped = 0;           // marked items without text
    friend bool operator==(const Texts&, const Texts&) = default;
  };

  // The texts of a transform: the item's text, as the text provider answered it.
  static Texts forItem(std::optional<std::string> text);
  // The texts of a merge: each marked item's text as answered (nothing for an item that holds
  // none), and the marked items the panel already left out for holding no text.
  static Texts forMarks(const std::vector<std::optional<std::string>>& texts, std::size_t skipped);

  // The menu to offer, or nothing: neither an item text nor marks (an item without text gets
  // no menu), or the panel closed while the texts were fetched.
  static std::optional<std::vector<TransformMenuNode>> menu(const Texts& texts,
                                                            const std::vector<transform::TransformChain>& chains,
                                                            bool dismissed);

  // What the entry picked from that menu gives; nothing picked, or the panel closed while the
  // menu was open, gives a drop. A failed transformation is a spoken sentence.
  static ToolStep<ResultCard> picked(const std::optional<TransformOption>& option, const Texts& texts, bool dismissed);

  // The merge card: the texts joined by the separator, titled with the option's chain name and
  // the skipped count; nothing with fewer than two texts.
  static std::optional<ResultCard> merge(const std::vector<std::string>& texts, const std::string& separator,
                                         std::size_t skipped, const TransformOption& option);
};

}  // namespace morvelt::app
