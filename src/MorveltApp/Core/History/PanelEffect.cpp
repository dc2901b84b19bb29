/*
 * Writes panel effects as text: the name of the case, then the payload fields that this case uses.
 * The printing switch mirrors the payload list beside the enum in the header, so the two have to
 * change together.
 */
#include "MorveltApp/Core/History/PanelEffect.h"

namespace morvelt::app {

std::string_view caseName(PanelEffect::Case kind) noexcept {
  using C = PanelEffect::Case;
  // Without a default label, a compiler that checks enum switches can point out a new case that
  // has no name here.
  switch (kind) {
    case C::paste: return "paste";
    case C::copyOnly: return "copyOnly";
    case C::transform: return "transform";
    case C::merge: return "merge";
    case C::inspect: return "inspect";
    case C::compare: return "compare";
    // The enumerator ends in an underscore because delete is a keyword; the text leaves it out.
    case C::delete_: return "delete";
    case C::togglePin: return "togglePin";
    case C::quickLook: return "quickLook";
    case C::moveInQueue: return "moveInQueue";
    case C::removeFromQueue: return "removeFromQueue";
    case C::pasteSnippet: return "pasteSnippet";
    case C::makeSnippet: return "makeSnippet";
    case C::search: return "search";
    case C::nothing: return "nothing";
    case C::refusedWhileMarked: return "refusedWhileMarked";
    case C::inspectRefusedNotText: return "inspectRefusedNotText";
    case C::compareRefused: return "compareRefused";
    case C::reload: return "reload";
    case C::dismiss: return "dismiss";
    case C::openSettings: return "openSettings";
    case C::showHelp: return "showHelp";
    case C::queueHint: return "queueHint";
    case C::snippetRefusedNotText: return "snippetRefusedNotText";
    case C::searchRefusedNotText: return "searchRefusedNotText";
    case C::searchRefusedBlocked: return "searchRefusedBlocked";
  }
  return "?";
}

std::ostream& operator<<(std::ostream& os, const PanelEffect& effect) {
  using C = PanelEffect::Case;
  os << caseName(effect.kind);
  switch (effect.kind) {
    case C::paste: return os << '(' << effect.itemID() << (effect.plain ? ", plain)" : ")");
    // The skipped count is printed even when it is zero: merging a and b with none left out gives
    // "merge([a, b], skipped 0)".
    case C::merge: {
      os << "([";
      for (std::size_t i = 0; i < effect.itemIDs.size(); ++i) os << (i == 0 ? "" : ", ") << effect.itemIDs[i];
      return os << "], skipped " << effect.skipped << ')';
    }
    // Needs two identifiers, as PanelEffect::compare stores them; at() throws std::out_of_range
    // for a shorter list.
    case C::compare: return os << '(' << effect.itemIDs.at(0) << ", " << effect.itemIDs.at(1) << ')';
    case C::moveInQueue: return os << '(' << effect.from << ", " << effect.to << ')';
    case C::removeFromQueue: return os << '(' << effect.from << ')';
    case C::pasteSnippet: return os << '(' << effect.snippetID.lowercased() << ')';
    // These share one form, since each names a single item. With no identifier stored, itemID() is
    // empty and the text is, for example, "inspect()".
    case C::copyOnly:
    case C::transform:
    case C::inspect:
    case C::delete_:
    case C::togglePin:
    case C::quickLook:
    case C::makeSnippet:
    case C::search: return os << '(' << effect.itemID() << ')';
    default: return os;
  }
}

}  // namespace morvelt::app
