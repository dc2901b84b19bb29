/*
 * Maps a panel effect to the tool it opens, copying over the arguments that tool needs. Calls
 * start in their own task unless atOnce is set, as it is for pasting a snippet and showing help.
 */
#include "MorveltApp/Core/History/Tools/PanelToolCall.h"

namespace morvelt::app {

std::optional<PanelToolCall> PanelToolCall::of(const PanelEffect& effect) {
  using Case = PanelEffect::Case;
  PanelToolCall call;
  // Fills the shared call and returns a copy, for tools that need only one item.
  auto item = [&](Tool tool) {
    call.tool = tool;
    call.itemID = std::string(effect.itemID());
    return call;
  };
  switch (effect.kind) {
    case Case::transform: return item(Tool::transform);
    case Case::merge:
      // itemID stays empty, which marks this transform as a merge.
      call.tool = Tool::transform;
      call.marks = effect.itemIDs;
      call.skipped = effect.skipped;
      return call;
    case Case::inspect: return item(Tool::inspect);
    case Case::compare:
      // Guards both indexes below; one or three items give no call.
      if (effect.itemIDs.size() != 2) return std::nullopt;
      call.tool = Tool::compare;
      call.older = effect.itemIDs[0];
      call.newer = effect.itemIDs[1];
      return call;
    case Case::quickLook: return item(Tool::quickLook);
    case Case::pasteSnippet:
      call.tool = Tool::pasteSnippet;
      call.snippetID = effect.snippetID;
      call.atOnce = true;
      return call;
    case Case::makeSnippet: return item(Tool::makeSnippet);
    case Case::search: return item(Tool::search);
    case Case::showHelp:
      call.tool = Tool::showHelp;
      call.atOnce = true;
      return call;
    default: return std::nullopt;
  }
}

}  // namespace morvelt::app
