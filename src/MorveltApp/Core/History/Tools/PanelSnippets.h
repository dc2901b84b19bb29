#pragma once
// The history panel's snippet side, apart from its drawing: the cells and status line of the
// snippet view, what picking a snippet comes to (a paste at once, the fields card, or a wait
// for the clipboard text first), keeping a history item as a new snippet, and the context
// menu of a history row (make a snippet, search the web, delete).

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "MorveltApp/Core/History/PanelCommand.h"
#include "MorveltApp/Core/History/PanelModel.h"
#include "MorveltApp/Core/History/Tools/ToolStep.h"
#include "Platform/Base/Uuid.h"
#include "TextTransform/SnippetTemplate.h"

namespace morvelt::app {

class PanelSnippets final {
 public:
  PanelSnippets() = delete;

  // The largest history text kept as a snippet, in UTF-8 bytes (exactly this much is kept).
  static constexpr std::size_t maximumBytes = transform::SnippetTemplate::maximumBodyBytes;
  // Characters of a cell's second line.
  static constexpr std::int64_t previewLimit = 512;
  // Rows that show their Ctrl+digit key.
  static constexpr std::size_t hintedRows = 9;

  // One row of the snippet view.
  struct Cell {
    std::string title;                // the snippet's display name
    std::string source;               // its body on one line, cut at `previewLimit` characters
    std::string time;                 // "{}" for a snippet with placeholders, else empty
    std::optional<std::string> hint;  // "Ctrl+1" to "Ctrl+9" on the first nine rows
    bool dynamic = false;
    std::string accessibleLabel;  // the display name
    std::string accessibleValue;  // the preview; "with fields · " before it for a dynamic one
    friend bool operator==(const Cell&, const Cell&) = default;
  };

  static Cell cell(const transform::Snippet& snippet, std::size_t row);
  // The cell of a row of the snippet view; nothing outside its rows.
  static std::optional<Cell> cell(const PanelModel& model, std::size_t row);
  // The accessibility action of a cell, and the command it runs.
  static std::string pasteActionTitle();
  static PanelCommand pasteCommand(std::size_t row);

  // "3 · Snippets · Ctrl+/ help", "nothing found", or the empty library's hint.
  static std::string statusLine(const PanelModel& model);
  // What a screen reader hears after the view was filled: the count found, or the empty
  // library's hint.
  static std::string spokenResult(const PanelModel& model);

  // Picking a snippet of the view.
  struct Pick {
    enum class Road : std::uint8_t {
      pasteNow,        // only literal text: close (reason pasted) and paste `text`, no caret move
      fields,          // placeholders: open the fields card (SnippetFields) without clipboard text
      clipboardFirst,  // the clipboard placeholder: fetch the clipboard text, then as `fields`
    };
    Road road = Road::pasteNow;
    transform::Snippet snippet;
    std::vector<transform::SnippetTemplate::Part> parts;
    std::string text;  // pasteNow: the rendered body
  };
  // Nothing when the id is not among the snippets shown.
  static std::optional<Pick> pick(const PanelModel& model, const Uuid& snippetID);
  // After the clipboard text arrived for a `clipboardFirst` pick: whether the card may still
  // open (the panel stayed open, no card opened meanwhile, the snippet view still shows).
  static bool mayOpenAfterClipboard(bool dismissed, bool cardOpen, bool showingSnippets);

  // Keeping a history item as a snippet, once its text arrived: "Only text can be a snippet"
  // (also after the panel closed), dropped (the panel closed meanwhile), "Too long for a
  // snippet", or the body for the new snippet (the panel closes, reason escape, and hands it to
  // the settings window).
  static ToolStep<std::string> keep(std::optional<std::string> text, bool dismissed);

  // One entry of a history row's context menu; choosing it selects the row (when no rows are
  // marked) and runs the command like its key.
  struct MenuEntry {
    std::string title;
    bool enabled = false;
    PanelCommand command;
    friend bool operator==(const MenuEntry&, const MenuEntry&) = default;
  };
  // "Make a snippet", "Search in the browser", "Delete"; nothing while a card is open, in the
  // queue or snippet view, or outside the rows.
  static std::optional<std::vector<MenuEntry>> rowMenu(const PanelModel& model, std::size_t row, bool cardOpen);
};

}  // namespace morvelt::app
