#pragma once
// The history panel's controller, one per process: owns the panel's state (`PanelModel`), drives
// its window (`ClipboardPanelView`) and reaches the clipboard service, the paste queue, the
// snippets and the settings through providers, closures the service and the application
// install. Every key and click ends as a `PanelCommand`, which the model turns into a
// `PanelEffect` that `perform` carries out. It opens and closes the panel, fetches rows page by
// page, keeps the filter pills, the queue view and the status line, and shows one overlay card
// at a time (the preview, the keyboard help, the tools' cards), whose heavy work runs on the
// timed worker.
//
// Late answers: every row fetch carries the model's request generation and is dropped when a
// newer request started or its view was left meanwhile (a burst of keystrokes is answered once,
// by the last); known sources carry their own generation; queue rows are dropped when the
// queue changed meanwhile; an answer that shows something over the panel is dropped when the
// panel was dismissed since it was asked for (`dismissals`). Closing the panel or its card tells
// the timed worker's work to stop.
//
// Main thread. The closures it hands out hold it through a liveness token and do nothing once
// it is gone.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ClipCore/ClipItem.h"
#include "ClipCore/ClipListCursor.h"
#include "ClipCore/PastePreflight.h"
#include "MorveltApp/Core/Clipboard/ClipboardService.h"
#include "MorveltApp/Core/History/ClipboardPanelView.h"
#include "MorveltApp/Core/History/PanelModel.h"
#include "MorveltApp/Core/History/PanelRowPage.h"
#include "MorveltApp/Core/History/PanelWorker.h"
#include "MorveltApp/Core/Queue/PasteQueue.h"
#include "Platform/Base/MainLoop.h"
#include "TextTransform/SnippetTemplate.h"

namespace morvelt::app {

class AccessibilityAnnouncer;
class AppearanceTraits;

class ClipboardPanelController {
 public:
  template <class T>
  using Reply = std::function<void(T)>;

  // Why the panel is asked to close.
  enum class DismissReason : std::uint8_t { escape, clickedOutside, pasted, hotkeyToggle, appTerminating };

  // Which card lies over the panel.
  struct OpenOverlay {
    enum class Kind : std::uint8_t { transformResult, inspector, fixResult, compare, snippetFields, help, preview };
    Kind kind = Kind::help;
    std::string text;  // transformResult, fixResult: the text a paste would use
    friend bool operator==(const OpenOverlay&, const OpenOverlay&) = default;
  };

  // What one fetch of rows asks the service for.
  struct RowQuery {
    std::string query;
    PanelTypeFilter filter = PanelTypeFilter::all;
    std::optional<std::string> source;
    std::optional<clip::ClipListCursor> after;
    std::int64_t limit = 0;
    std::int64_t nowMS = 0;
    std::shared_ptr<const std::atomic<std::uint64_t>> latest;
    std::uint64_t generation = 0;
  };

  // How the controller reaches the rest of the program. The service's closures come from
  // `forService`; the application installs its own each time it hands the controller out.
  struct Providers {
    // --- The clipboard service ---
    // A page of rows; nothing when the request was retired before the store got to it.
    std::function<void(const RowQuery&, Reply<std::optional<PanelRowPage>>)> rows;
    std::function<void(std::int64_t limit, Reply<std::vector<PanelModel::KnownSource>>)> knownSources;
    std::function<void(const std::string& itemID, Reply<ClipboardService::Preview>)> preview;
    // The queue view's row of an item, nothing when it left the history.
    std::function<void(const std::string& itemID, std::int64_t nowMS, Reply<std::optional<PanelRow>>)> queueRow;
    std::function<void(const std::string& itemID, bool plain, Reply<std::optional<clip::PasteOutcome>>)> paste;
    std::function<void(const std::string& itemID)> copyOnly;
    std::function<void(const std::string& itemID, Reply<bool>)> togglePin;
    std::function<void(const std::string& itemID, Reply<bool>)> deleteItem;
    // Pastes a text (a transformation's or a fix's result); the outcome, nothing when none.
    std::function<void(const std::string& text, Reply<std::optional<clip::PasteOutcome>>)> pasteText;
    std::function<void(const std::string& itemID, Reply<std::optional<std::string>>)> text;
    std::function<void(const std::string& itemID, Reply<std::optional<clip::Bytes>>)> thumbnail;
    std::function<void(const std::string& bundleID, Reply<std::optional<clip::Bytes>>)> icon;
    // --- The application ---
    std::function<void()> onOpenSettings;
    // The paste-next hot key as the panel names it.
    std::function<std::string()> queueChord;
    std::function<std::optional<PasteQueue>()> queueProvider;
    std::function<void(int from, int to)> moveInQueue;
    std::function<void(int position)> removeFromQueue;
    std::function<std::vector<transform::Snippet>()> snippetsProvider;
    // The tools' effects (transform, merge, inspect, compare, snippets, web search), which
    // the tools install; nothing happens for them until then.
    std::function<void(const PanelEffect&)> toolEffect;
    // A command while one of the tools' cards is open; whether the tool took it (when not, Esc,
    // Space and the help key close the card).
    std::function<bool(const OpenOverlay&, const PanelCommand&)> toolCommand;
    // The moment rows are dated at (milliseconds since 1970).
    std::function<std::int64_t()> now;
    // The panel's size kept from the last run (none: its first size), and keeping it when the
    // panel closes.
    std::function<std::optional<ScreenRect>()> savedSize;
    std::function<void(const ScreenRect&)> saveSize;
  };

  // Rows of the first page: enough to fill the panel at once.
  static constexpr std::int64_t firstPage = 20;
  // Rows of every later page.
  static constexpr std::int64_t laterPage = 200;
  // A reload of a list the user scrolled keeps at most this many rows at once.
  static constexpr std::int64_t keptOnReload = 2000;
  // The frame the panel saves its size under.
  static constexpr std::string_view frameAutosaveName = "MorveltClipboardPanel";

  // `announcer` and `traits` may be null (nothing is spoken; cards use the plain style).
  ClipboardPanelController(MainLoop& loop, ClipboardPanelView& view, Providers providers,
                           AccessibilityAnnouncer* announcer = nullptr, AppearanceTraits* traits = nullptr);
  ~ClipboardPanelController();
  ClipboardPanelController(const ClipboardPanelController&) = delete;
  ClipboardPanelController& operator=(const ClipboardPanelController&) = delete;

  // The service's providers (rows, sources, previews, queue rows, pastes, pins, deletions,
  // texts, thumbnails and icons) over a clipboard service; the other providers stay empty.
  [[nodiscard]] static Providers forService(const std::shared_ptr<ClipboardService>& service);

  [[nodiscard]] Providers& providers() noexcept { return providers_; }

  // --- Opening and closing ---------------------------------------------------------------
  // The panel hot key: opens the panel when it is hidden, closes it when it shows.
  void toggle();
  // Opens the panel with a fresh state and loads its rows; `then` runs once the first rows
  // are in.
  void show(std::function<void()> then = {});
  void dismiss(DismissReason reason);
  [[nodiscard]] bool isVisible() const;

  // --- Commands --------------------------------------------------------------------------
  // A key press in the panel by position and modifier flags (the queue view's own keys, then
  // the keyboard map); whether the panel took it.
  bool handleKey(std::uint16_t keyCode, std::uint64_t modifierFlags);
  // A key's, click's or row action's command; whether it was handled.
  bool handle(const PanelCommand& command);
  // Carries out an effect of the model.
  void perform(const PanelEffect& effect);
  // The search field's new text (a lone space typed into the empty field opens the preview).
  void searchFieldChanged(const std::string& text);
  // A filter pill.
  void pillPressed(const PanelPill& pill);

  // --- Rows ------------------------------------------------------------------------------
  // Loads the rows of the current view again (the queue's, the snippets' or the history's).
  void reload(std::function<void()> then = {});
  // Reads the next page of the history's rows, when there is one and none is being read.
  void fetchMore();
  // The application's word that the paste queue changed.
  void queueChanged();
  // The application's word that the snippet library loaded or took a save: the snippet view
  // shows it again, else the pills (the Snippets pill comes and goes with the library).
  void snippetsChanged();
  // Loads the source applications the pills offer.
  void loadKnownSources(std::function<void()> then = {});
  void rebuildSourceStrip();
  // The marked rows' items, oldest copy first: the paste-next hot key queues them.
  [[nodiscard]] std::vector<std::string> markedIDsForQueue() const;

  // --- Cards -----------------------------------------------------------------------------
  void showHelp();
  void showPreview(const ClipboardService::Preview& preview);
  // Selects the item's row, reads its preview and shows it (dropped when the panel closed).
  void presentPreview(const std::string& itemID, std::function<void()> then = {});
  // The status menu's "view in full": opens the panel when it is hidden, then the preview.
  void showFullPreview(const std::string& itemID);
  // Closes the open card, whichever it is.
  void hideHelp();
  // Lays a card over the panel and makes it the open one (the tools' cards use it too).
  void raise(const PanelOverlay& overlay, OpenOverlay kind);
  // A card's style under the display options: opaque, border 2 and strong with increased
  // contrast, else 1.
  [[nodiscard]] SurfaceStyle cardStyle() const;
  [[nodiscard]] const std::optional<OpenOverlay>& openOverlay() const noexcept { return openOverlay_; }
  // The timed worker of the cards' heavy work.
  [[nodiscard]] PanelWorker& worker() noexcept { return worker_; }

  // --- Texts -----------------------------------------------------------------------------
  // The status line for a model: the row count ("N+" while more rows can be read), the type
  // filter's title and the source's name, then the help chord; "nothing found" or "empty".
  [[nodiscard]] static std::string statusLine(const PanelModel& model, const std::optional<std::string>& gatedSource,
                                              bool more);
  // "Ctrl+1" … "Ctrl+9" for the first nine rows.
  [[nodiscard]] static std::optional<std::string> pasteHint(int row);
  // What a row shows and says.
  [[nodiscard]] PanelRowDisplay rowDisplay(int row) const;
  [[nodiscard]] int rowCount() const;
  // What a screen reader says of a row beyond its name: "pasted" or "next to paste" in the
  // queue view, then how long ago it was copied, pinned, how often pasted.
  [[nodiscard]] std::string accessibleValue(int row) const;
  // A screen reader's actions on a history row: paste, paste as plain text, pin, delete; in the
  // queue view move up, move down, remove.
  [[nodiscard]] static std::vector<std::pair<std::string, PanelCommand>> rowActions(bool queueView);
  // The actions on a row of the view shown (a snippet row's: paste); none outside the rows.
  [[nodiscard]] std::vector<std::pair<std::string, PanelCommand>> rowActions(int row) const;

  // --- The row menu ------------------------------------------------------------------------
  // The row menu of a row (a right-click), or of the selected row (the menu key), at the point
  // or under the row: "Make a snippet", "Search in the browser", "Delete"; none in the queue or
  // snippet view or over a card. The right-clicked row becomes the selection (unless rows are
  // marked), and the chosen entry acts on that row.
  void openRowMenu(std::optional<int> row, std::optional<ScreenPoint> at = std::nullopt);
  // Runs a command for the row of an item: the row is selected first when no rows are marked
  // (nothing happens when it left the list); whether the command was handled.
  bool actOnRow(const PanelCommand& command, const std::string& itemID);

  // A refusal or a tool's word on the status line. It stands until the list is shown again or
  // the marks change (a refusal about the marks is stale once they changed).
  void showNotice(const std::string& sentence);

  // --- State (read by the application and tests) ---------------------------------------------
  [[nodiscard]] const PanelModel& model() const noexcept { return model_; }
  [[nodiscard]] std::int64_t dismissals() const noexcept { return dismissals_; }
  [[nodiscard]] std::int64_t knownSourcesRequest() const noexcept { return knownSourcesRequest_; }
  [[nodiscard]] const std::optional<DismissReason>& lastDismissRequest() const noexcept { return lastDismissRequest_; }
  [[nodiscard]] const std::optional<PanelEffect>& lastEffect() const noexcept { return lastEffect_; }
  // Whether more history rows can be read after those shown.
  [[nodiscard]] bool hasMoreRows() const noexcept { return nextPage_.has_value(); }
  [[nodiscard]] ClipboardPanelView& view() noexcept { return view_; }

 private:
  void build();
  void resetForOpening();
  void reloadHistory(std::function<void()> then);
  void fetchMore(std::int64_t limit);
  void reloadQueue(std::function<void(bool)> answered);
  void reloadSnippets();
  void showRows(PanelRowPage page, const PanelModel::Request& request, const std::optional<std::string>& gatedSource);
  void refreshSelection();
  void announceMarks();
  void syncSearchField();
  void setStatus(const std::string& text, bool speak);
  void announce(const std::string& text);
  bool overlayCommand(const PanelCommand& command);
  void selectFromView(int row);
  void commandClick(int row);
  bool rowAction(int row, const PanelCommand& command);
  [[nodiscard]] std::int64_t now() const;
  [[nodiscard]] RowQuery rowQuery(const PanelModel::Request& request, std::int64_t limit,
                                  const std::optional<clip::ClipListCursor>& after) const;
  [[nodiscard]] std::string queueChord() const;
  template <class F>
  [[nodiscard]] auto guarded(F f);

  MainLoop& loop_;
  ClipboardPanelView& view_;
  Providers providers_;
  AccessibilityAnnouncer* announcer_;
  AppearanceTraits* traits_;

  PanelModel model_;
  std::optional<OpenOverlay> openOverlay_;
  bool dismissing_ = false;
  // Whether the window has been shown in this run (its size is then the one the user left).
  bool shownOnce_ = false;
  std::int64_t dismissals_ = 0;
  std::int64_t knownSourcesRequest_ = 0;
  std::int64_t announcedMarks_ = 0;
  bool syncingTable_ = false;
  // Whether the status line holds a notice, and the marks it was given under.
  bool noticeShown_ = false;
  std::vector<int> marksShown_;
  std::optional<DismissReason> lastDismissRequest_;
  std::optional<PanelEffect> lastEffect_;

  // The rows on screen: the request they answer, where the next page starts, whether one is
  // being read, and the source filter they were read with.
  std::optional<PanelModel::Request> shownRequest_;
  std::optional<clip::ClipListCursor> nextPage_;
  bool fetching_ = false;
  std::optional<std::string> gatedSource_;
  // The latest row request, read by the store before it runs a page.
  std::shared_ptr<std::atomic<std::uint64_t>> latest_ = std::make_shared<std::atomic<std::uint64_t>>(0);

  PanelWorker worker_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// A closure that runs `f` while the controller lives, and does nothing once it is gone.
template <class F>
auto ClipboardPanelController::guarded(F f) {
  return [alive = std::weak_ptr<bool>(alive_), f = std::move(f)](auto&&... args) mutable {
    if (alive.expired()) return;
    f(std::forward<decltype(args)>(args)...);
  };
}

}  // namespace morvelt::app
