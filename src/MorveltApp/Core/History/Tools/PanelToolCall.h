#pragma once
// Which of the history panel's effects open one of its tools, and how the panel's controller
// starts each: the tool's operation and its arguments, at once or in a task of its own on the
// main thread (one that holds the controller weakly and does nothing once it is gone). The
// tools themselves check for late answers; starting them adds no check of its own.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "MorveltApp/Core/History/PanelEffect.h"
#include "Platform/Base/Uuid.h"

namespace morvelt::app {

struct PanelToolCall {
  enum class Tool : std::uint8_t {
    transform,  // transform(itemID), or a merge of `marks` with `skipped` when there is no item
    inspect,    // inspect(itemID)
    compare,    // compare(older: itemIDs[0], newer: itemIDs[1])
    quickLook,  // the preview of itemID, shown unless a card is open
    pasteSnippet,
    makeSnippet,
    search,
    showHelp,
  };

  Tool tool = Tool::showHelp;
  std::optional<std::string> itemID;
  std::vector<std::string> marks;  // transform: the merge's items, in the order given
  int skipped = 0;                 // transform: marked items left out for holding no text
  std::string older;
  std::string newer;
  Uuid snippetID{};
  // Started at once, inside the effect's handling; otherwise in a new main-thread task.
  bool atOnce = false;

  // The call for a tool effect; nothing for the effects the panel handles itself.
  static std::optional<PanelToolCall> of(const PanelEffect& effect);

  friend bool operator==(const PanelToolCall&, const PanelToolCall&) = default;
};

}  // namespace morvelt::app
