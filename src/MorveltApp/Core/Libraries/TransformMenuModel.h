#pragma once
// The tree of transformation choices for one text: the twenty built-in recipes in four groups,
// then the user's chains; or, when several history items are marked, the ways of merging them.
// Every entry but a user chain with a regular-expression step is run while the tree is built,
// so each shows its outcome as a second line and its result can be used without running again.
//
// Pure: keeps nothing between calls; runs the chains synchronously on the calling thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "MorveltApp/Core/Libraries/TransformMenuNode.h"
#include "TextTransform/BuiltinRecipe.h"
#include "TextTransform/TransformStep.h"

namespace morvelt::app {

// Where a chosen result goes.
struct TransformPath {
  enum class Kind : std::uint8_t {
    selection,  // typed over the selection in the front application
    panel,      // pasted through the clipboard history panel; no typing limit
  };
  Kind kind = Kind::panel;
  // `selection`: the display text of the chord that opens the clipboard history panel, named
  // in the subtitles of results that cannot be typed.
  std::string panelChord;

  static TransformPath selection(std::string panelChord) { return {Kind::selection, std::move(panelChord)}; }
  static TransformPath panel() { return {Kind::panel, {}}; }

  friend bool operator==(const TransformPath&, const TransformPath&) = default;
};

class TransformMenuModel final {
 public:
  TransformMenuModel() = delete;

  using BuiltinRecipe = transform::BuiltinRecipe;

  // The recipe groups, in menu order; together they hold every recipe once.
  static constexpr std::array<BuiltinRecipe, 7> converters{
      BuiltinRecipe::base64Decode, BuiltinRecipe::base64Encode, BuiltinRecipe::urlDecode, BuiltinRecipe::urlEncode,
      BuiltinRecipe::jsonPretty,   BuiltinRecipe::sqlFormat,    BuiltinRecipe::unixTime,
  };
  static constexpr std::array<BuiltinRecipe, 4> cleanup{BuiltinRecipe::collapseSpaces, BuiltinRecipe::unwrapPDF,
                                                        BuiltinRecipe::joinLines, BuiltinRecipe::dedent};
  static constexpr std::array<BuiltinRecipe, 5> join{
      BuiltinRecipe::linesToCommaList, BuiltinRecipe::linesJoinedBySemicolon, BuiltinRecipe::linesJoinedBySpace,
      BuiltinRecipe::linesJoinedByTab, BuiltinRecipe::linesJoinedByBlankLine};
  static constexpr std::array<BuiltinRecipe, 4> split{BuiltinRecipe::wordsToLines, BuiltinRecipe::splitByComma,
                                                      BuiltinRecipe::splitBySemicolon, BuiltinRecipe::splitByTab};

  // Characters of a result shown in a subtitle.
  static constexpr std::size_t subtitleLimit = 40;

  // The tree for `text`. With two or more marked items (`merging` texts plus `skipping` items
  // without text) it is only the "Merge" submenu and nothing is run; otherwise the converters,
  // a separator, the "Cleanup" header and group, the "Join lines" and "Split into lines"
  // submenus, and — when there are chains — a separator and one entry per chain.
  static std::vector<TransformMenuNode> build(std::string_view text,
                                              const std::vector<transform::TransformChain>& chains,
                                              const TransformPath& path, const std::vector<std::string>& merging = {},
                                              std::size_t skipping = 0);

  // One line of at most `limit` characters: every line break shown as " ⏎ ", and a longer
  // text cut to its first `limit` characters followed by "…".
  static std::string excerpt(std::string_view text, std::size_t limit);

  // Lines when the text is cut at every line break, empty pieces kept (the empty text has 1).
  static std::size_t lineCount(std::string_view text);

 private:
  static TransformOption evaluate(transform::TransformChain chain, std::string title, std::string_view text,
                                  const TransformPath& path);
  static TransformOption recipeOption(BuiltinRecipe recipe, std::string title, std::string_view text,
                                      const TransformPath& path);
  static std::pair<std::string, bool> subtitle(const TransformOutcome& outcome, const TransformPath& path);
  static std::string resultSubtitle(const std::string& result);
  static std::vector<TransformOption> mergeOptions(const std::vector<std::string>& merging);
  static std::string shortTitle(BuiltinRecipe recipe);
};

}  // namespace morvelt::app
