#pragma once
// The rows of the clipboard history's recent items in the status menu: each item's title (its
// preview, or what it is and its size), cut with the menu font so that long texts never widen
// the menu, its age at the right edge, a tool tip with the whole preview when the row does not
// show all of it, and its alternates (view in full, search the web, delete) in a submenu of the
// row. Pure: the widths come from the view's font through a `TextWidth`.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ClipCore/ClipItem.h"
#include "MorveltApp/Core/Menu/MenuRow.h"

namespace morvelt::app {

// Widths of texts in the menu's font, in points (pixels at scale 1).
struct TextMetrics {
  // The width of a text.
  std::function<double(std::string_view text)> width;
  // The width of each of the text's beginnings: after its first character, its first two, ...
  // (one entry per character, a character being a grapheme cluster). Without it the widths
  // are summed character by character.
  std::function<std::vector<double>(std::string_view text)> advances;

  // Every character as wide as the text measured alone.
  static TextMetrics summing(std::function<double(std::string_view text)> width);
};

struct ClipMenuItems {
  ClipMenuItems() = delete;

  // The width the rows are laid out for; an item's title may use `titleWidth` less the width
  // of its age; the alternates' titles are cut to `layoutWidth`.
  static constexpr double layoutWidth = 420;
  static constexpr double titleWidth = 404;
  // A preview of this many characters may stand for a longer text.
  static constexpr std::size_t previewLimit = 511;
  // Only this many characters are measured when more do not fit anyway (a menu row never shows
  // them: each would have to be narrower than 4.3 points).
  static constexpr std::size_t measuredCharacters = 96;
  // The program's symbol drawn before each item's title.
  static constexpr std::string_view glyphSymbol = "glyph.chip";

  struct Fitted {
    std::string text;
    bool cut = false;
    friend bool operator==(const Fitted&, const Fitted&) = default;
  };

  // The text when it fits the width; otherwise as many whole characters as fit with "…" after
  // them (trailing blanks dropped), "…" alone when not even one character fits.
  [[nodiscard]] static Fitted fitted(std::string_view text, double width, const TextMetrics& metrics);

  // "blocked — looks like <reason>" (or "a secret"), else the preview, else by kind: "image 2
  // KB", "a file", "a colour", "a promised file", or the kind's name and "<bytes> B".
  [[nodiscard]] static std::string title(const clip::ClipItemRow& item);

  // The title cut to the room its age leaves.
  [[nodiscard]] static Fitted line(std::string_view title, std::string_view age, const TextMetrics& metrics);

  // The whole preview, with "…" when the text goes on past it; the preview alone when only
  // the title was cut; nothing for a blocked item, one without a preview, or a row that
  // shows everything.
  [[nodiscard]] static std::optional<std::string> toolTip(const clip::ClipItemRow& item, bool titleWasCut);

  // Whether the full text, its blank runs counted as single spaces (none at its start or
  // end), holds more characters than a preview of at least `previewLimit` characters.
  [[nodiscard]] static bool continues(std::string_view preview, std::string_view full);

  // What an item's row and its alternates do, by item identifier.
  struct Actions {
    std::function<void(const std::string&)> paste;
    std::function<void(const std::string&)> viewInFull;
    std::function<void(const std::string&)> search;
    std::function<void(const std::string&)> remove;
  };

  // One row per item, in order: the cut title, its age (`age` of the item), the glyph, the tool
  // tip; clicking pastes. Its submenu: "Paste", "View in Full…", "Search: <title>" (only for
  // an item whose text may go to the web) and "Delete: <title>".
  [[nodiscard]] static std::vector<MenuRow> rows(const std::vector<clip::ClipItemRow>& items,
                                                 const std::function<std::string(const clip::ClipItemRow&)>& age,
                                                 const TextMetrics& metrics, const Actions& actions);
};

}  // namespace morvelt::app
