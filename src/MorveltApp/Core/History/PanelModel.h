#pragma once
// The history panel's state: the rows on screen, the selection, the search text, the kind and
// source filters, the marked rows and the two secondary views (the paste queue and the
// snippets). A plain value with no input or output: the controller turns keys and clicks into
// commands, applies them here and carries out the effect it gets back.
//
// Late answers. Every row list the controller fetches is tagged with the request it answered
// (`beginRequest`); `show`, `showQueue` and `showSnippets` drop an answer whose request is not
// the latest one, or whose view the user has left meanwhile. Leaving or entering a view, and
// every change that asks for a reload, also retires the requests in flight. A panel opening
// starts from `reopened()`, which keeps the request count going so that an answer meant for
// the previous opening cannot land in the new one.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ClipCore/ClipItem.h"
#include "MorveltApp/Core/History/PanelCommand.h"
#include "MorveltApp/Core/History/PanelEffect.h"
#include "MorveltApp/Core/History/PanelRow.h"
#include "MorveltApp/Core/History/PanelTypeFilter.h"
#include "MorveltApp/Core/Queue/PasteQueueItemState.h"
#include "TextTransform/SnippetTemplate.h"

namespace morvelt::app {

struct PanelModel {
  // A source application offered as a filter pill.
  struct KnownSource {
    std::string bundleID;
    std::string name;
    friend bool operator==(const KnownSource&, const KnownSource&) = default;
  };

  enum class View : std::uint8_t { history, queue, snippets };

  // What one fetch of rows asked for; the answer goes back with it.
  struct Request {
    std::uint64_t generation = 0;
    View view = View::history;
    std::string query;
    PanelTypeFilter filter = PanelTypeFilter::all;
    std::optional<std::string> source;
    friend bool operator==(const Request&, const Request&) = default;
  };

  std::vector<PanelRow> rows;    // history rows, or the queue's rows in the queue view; empty for snippets
  std::optional<int> selection;  // into rows, or into snippetRows in the snippet view
  std::string query;             // the search field's text
  PanelTypeFilter filter = PanelTypeFilter::all;
  std::optional<std::string> source;       // bundle identifier of the source filter
  std::vector<KnownSource> knownSources;   // in pill order
  std::set<std::string> marks;             // item identifiers; never exactly one
  std::optional<std::string> markAnchor;   // where the current shift-range began
  std::set<std::string> marksBeforeRange;  // the marks a range is added to
  bool showingQueue = false;
  std::vector<int> queueIndices;  // per queue-view row: its entry's position in the queue
  int queueNext = 0;              // the queue's next position when the view was filled
  bool showingSnippets = false;
  std::vector<transform::Snippet> snippetRows;  // already filtered by the query
  std::uint64_t generation = 0;                 // the latest request; answers of older ones are dropped

  friend bool operator==(const PanelModel&, const PanelModel&) = default;

  // Whether an answer to the request may still be shown: it is the latest one and its view
  // still shows.
  [[nodiscard]] bool isCurrent(const Request& request) const noexcept;

  // A fresh model for a new opening of the panel, retiring every request of this one.
  [[nodiscard]] PanelModel reopened() const;

  [[nodiscard]] View view() const noexcept;

  // ---- Commands and view changes -------------------------------------------------------

  PanelEffect apply(const PanelCommand& command);
  // The search field's new text.
  PanelEffect setQuery(const std::string& text);
  // A click on a source pill; nothing for every source.
  PanelEffect selectSource(const std::optional<std::string>& bundleID);
  PanelEffect enterQueue();
  PanelEffect enterSnippets();
  PanelEffect toggleSnippets();

  // ---- Filling the model ---------------------------------------------------------------

  // Starts a fetch: retires the requests in flight and gives what the rows are to match.
  Request beginRequest();
  // The history rows a request answered; false (and no change) for a stale answer.
  bool show(std::vector<PanelRow> newRows, const Request& request);
  // The next page of the rows a request answered, after those shown; false (and no change)
  // for a stale answer. The selection and the marks stay.
  bool appendPage(std::vector<PanelRow> more, const Request& request);
  // The queue view's rows, their queue positions and the queue's next position.
  bool showQueue(std::vector<PanelRow> newRows, std::vector<int> indices, int next, const Request& request);
  // The paste queue has ended: leaves the queue view.
  void queueEnded();
  // The whole snippet library; shown filtered by the query while the snippet view shows.
  void showSnippets(const std::vector<transform::Snippet>& library);
  // The source applications for the pills; drops a source filter that is not among them
  // (asks for no reload: the caller refreshes).
  void setKnownSources(std::vector<KnownSource> sources);

  // ---- Pointer and table actions -------------------------------------------------------

  // A click or a table selection change.
  void select(int index);
  // Selects the first row with this item; false when no row has it.
  bool select(const std::string& itemID);
  // A Ctrl-click (Command-click) on a row.
  void toggleMark(int index);

  // ---- Questions -----------------------------------------------------------------------

  [[nodiscard]] const PanelRow* selected() const noexcept;
  [[nodiscard]] const transform::Snippet* selectedSnippet() const noexcept;
  // Indices of the marked rows, ascending.
  [[nodiscard]] std::vector<int> marked() const;
  // Identifiers of the marked rows, in row order.
  [[nodiscard]] std::vector<std::string> markedIDs() const;
  // The marked rows, oldest copy first; of two equal times the row further down comes first.
  [[nodiscard]] std::vector<PanelRow> markedInCopyOrder() const;
  // A queue-view row's state; nothing outside the queue view or its rows.
  [[nodiscard]] std::optional<PasteQueueItemState> queueState(int row) const noexcept;

  // Text-like and not blocked: the item's text can go to the web search.
  static bool isSearchable(const PanelRow& row) noexcept;
  static bool isSearchable(const clip::ClipItemRow& row) noexcept;
  // The snippets whose display name or body contains the trimmed query, ignoring case and
  // accents the way the current language compares them; all of them for a blank query.
  static std::vector<transform::Snippet> snippets(const std::vector<transform::Snippet>& library,
                                                  const std::string& query);
  // The source filter after a source cycle: the known sources in pill order, then every source.
  static std::optional<std::string> cycledSource(const std::optional<std::string>& current,
                                                 const std::vector<KnownSource>& known, bool forward);

 private:
  PanelEffect dispatch(const PanelCommand& command);
  std::optional<PanelEffect> queueRules(const PanelCommand& command);
  std::optional<PanelEffect> snippetRules(const PanelCommand& command);
  PanelEffect historyRules(const PanelCommand& command);
  PanelEffect finish(View before, PanelEffect effect);

  void clearMarks();
  void resetSelection();
  void leaveQueue();
  void leaveSnippets();
  void enterSnippetView();
  void extendSelection(int step);
  void settleMarks(const std::set<std::string>& proposed);
  [[nodiscard]] std::optional<int> rowOf(const std::string& itemID) const noexcept;
};

}  // namespace morvelt::app
