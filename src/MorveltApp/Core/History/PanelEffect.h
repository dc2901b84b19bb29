#pragma once
// What the history panel's controller is asked to carry out after a command: the only way the
// panel's state reaches the clipboard service, the paste queue, the tools and the window.

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Base/Uuid.h"

namespace morvelt::app {

struct PanelEffect {
  enum class Case : std::uint8_t {
    paste,            // itemIDs[0], plain
    copyOnly,         // itemIDs[0]
    transform,        // itemIDs[0]
    merge,            // itemIDs (merge order), skipped
    inspect,          // itemIDs[0]
    compare,          // itemIDs[0] the older, itemIDs[1] the newer item
    delete_,          // itemIDs[0]
    togglePin,        // itemIDs[0]
    quickLook,        // itemIDs[0]
    moveInQueue,      // from, to (queue positions)
    removeFromQueue,  // from (queue position)
    pasteSnippet,     // snippetID
    makeSnippet,      // itemIDs[0]
    search,           // itemIDs[0]
    nothing,
    refusedWhileMarked,
    inspectRefusedNotText,
    compareRefused,
    reload,
    dismiss,
    openSettings,
    showHelp,
    queueHint,
    snippetRefusedNotText,
    searchRefusedNotText,
    searchRefusedBlocked,
  };

  Case kind = Case::nothing;
  std::vector<std::string> itemIDs;  // history item identifiers
  bool plain = false;                // paste as plain text
  int skipped = 0;                   // marked items left out of a merge (not text-like)
  int from = 0;                      // queue positions
  int to = 0;
  Uuid snippetID{};

  static PanelEffect paste(std::string id, bool plainText) {
    PanelEffect e = item(Case::paste, std::move(id));
    e.plain = plainText;
    return e;
  }
  static PanelEffect copyOnly(std::string id) { return item(Case::copyOnly, std::move(id)); }
  static PanelEffect transform(std::string id) { return item(Case::transform, std::move(id)); }
  static PanelEffect merge(std::vector<std::string> ids, int skippedCount) {
    PanelEffect e = plainCase(Case::merge);
    e.itemIDs = std::move(ids);
    e.skipped = skippedCount;
    return e;
  }
  static PanelEffect inspect(std::string id) { return item(Case::inspect, std::move(id)); }
  static PanelEffect compare(std::string older, std::string newer) {
    PanelEffect e = plainCase(Case::compare);
    e.itemIDs = {std::move(older), std::move(newer)};
    return e;
  }
  static PanelEffect deleteItem(std::string id) { return item(Case::delete_, std::move(id)); }
  static PanelEffect togglePin(std::string id) { return item(Case::togglePin, std::move(id)); }
  static PanelEffect quickLook(std::string id) { return item(Case::quickLook, std::move(id)); }
  static PanelEffect moveInQueue(int fromPosition, int toPosition) {
    PanelEffect e = plainCase(Case::moveInQueue);
    e.from = fromPosition;
    e.to = toPosition;
    return e;
  }
  static PanelEffect removeFromQueue(int position) {
    PanelEffect e = plainCase(Case::removeFromQueue);
    e.from = position;
    return e;
  }
  static PanelEffect pasteSnippet(Uuid id) {
    PanelEffect e = plainCase(Case::pasteSnippet);
    e.snippetID = id;
    return e;
  }
  static PanelEffect makeSnippet(std::string id) { return item(Case::makeSnippet, std::move(id)); }
  static PanelEffect search(std::string id) { return item(Case::search, std::move(id)); }
  // The cases without payload.
  static PanelEffect plainCase(Case kind) {
    PanelEffect e;
    e.kind = kind;
    return e;
  }
  static PanelEffect nothing() { return plainCase(Case::nothing); }
  static PanelEffect reload() { return plainCase(Case::reload); }

  // The one item the item effects name; empty for the others.
  [[nodiscard]] std::string_view itemID() const noexcept {
    return itemIDs.empty() ? std::string_view{} : std::string_view{itemIDs.front()};
  }

  friend bool operator==(const PanelEffect&, const PanelEffect&) = default;

 private:
  static PanelEffect item(Case kind, std::string id) {
    PanelEffect e = plainCase(kind);
    e.itemIDs.push_back(std::move(id));
    return e;
  }
};

std::string_view caseName(PanelEffect::Case kind) noexcept;
// "paste(id, plain)", "merge([a, b], skipped 1)", "reload".
std::ostream& operator<<(std::ostream& os, const PanelEffect& effect);

}  // namespace morvelt::app
