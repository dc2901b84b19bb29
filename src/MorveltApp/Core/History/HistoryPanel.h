#pragma once
// The history panel as the rest of the application reaches it: the status menu's "Show
// History…", an item's full view and web search, and the paste queue. The panel's controller
// implements it; the application makes it on first use, while clipboard history runs, and
// keeps it for the life of the process. The panel takes what it needs of the application (the
// settings window, the chains, the queue, the snippets and their paste, the search engine,
// the browser) through the application's own operations. Main thread.

#include <string>
#include <vector>

namespace morvelt::app {

class HistoryPanel {
 public:
  virtual ~HistoryPanel() = default;
  // Shows the panel with a fresh list when it is hidden, hides it when it shows.
  virtual void toggle() = 0;
  // Opens the panel when needed and shows the item in full.
  virtual void showFullPreview(const std::string& itemID) = 0;
  // Opens the web search of the item's text, or says there is nothing to search.
  virtual void searchWeb(const std::string& itemID) = 0;
  // The rows marked for the paste queue, oldest copy first.
  [[nodiscard]] virtual std::vector<std::string> markedIDsForQueue() const = 0;
  // Hides the panel because its marked rows are being pasted.
  virtual void dismissForQueue() = 0;
  // The paste queue changed: a built panel shows it again.
  virtual void queueChanged() = 0;
  // The snippet library loaded or took a save: a built panel shows its snippets (or its
  // Snippets pill) again.
  virtual void snippetsChanged() = 0;
  // Hides the panel because clipboard history or the program ends; its timed work stops.
  virtual void close() = 0;
};

}  // namespace morvelt::app
