// The history panel's rows: the history read page by page, the paste queue's view, the
// snippets, the known source applications and the filter pills.

#include "MorveltApp/Core/Announcements/AccessibilityAnnouncer.h"
#include "MorveltApp/Core/Announcements/Announcement.h"
#include "MorveltApp/Core/History/ClipboardPanelController.h"
#include "MorveltApp/Core/History/SourceStrip.h"
#include "MorveltApp/Core/History/Tools/PanelSnippets.h"
#include "MorveltApp/Core/Queue/PasteQueueMenu.h"
#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace morvelt::app {

// Later pages carry the generation of the list they extend, so one newer request retires them all.
// `latest` is shared and not copied by value: the store can compare it with `generation` at the
// moment it gets to the query.
ClipboardPanelController::RowQuery ClipboardPanelController::rowQuery(
    const PanelModel::Request& request, std::int64_t limit, const std::optional<clip::ClipListCursor>& after) const {
  RowQuery q;
  q.query = request.query;
  q.filter = request.filter;
  q.source = request.source;
  q.after = after;
  q.limit = limit;
  q.nowMS = now();
  q.latest = latest_;
  q.generation = request.generation;
  return q;
}

void ClipboardPanelController::reload(std::function<void()> then) {
  if (model_.showingQueue) {
    // The queue may turn out to be gone, which is known only from the answer, so `then` travels
    // along and is run by whichever branch ends up showing rows.
    reloadQueue([this, alive = std::weak_ptr<bool>(alive_), then = std::move(then)](bool queueExists) mutable {
      if (alive.expired()) return;
      if (queueExists) {
        if (then) then();
        return;
      }
      // The queue is gone and the model left its view: the history instead.
      reload(std::move(then));
    });
    return;
  }
  if (model_.showingSnippets) {
    reloadSnippets();
    if (then) then();
    return;
  }
  reloadHistory(std::move(then));
}

// Reads the list from its top as one page. The depth is the selected row plus 20, between 20 and
// 2000: no selection or row 0 asks for 20 rows, row 500 for 520, row 5000 for 2000.
void ClipboardPanelController::reloadHistory(std::function<void()> then) {
  if (!providers_.rows) {
    if (then) then();
    return;
  }
  // A list whose selection lies deep (a pin or a deletion after scrolling) comes back as deep,
  // within reason, so the selection stays where it was; a new list starts with a short page.
  const std::int64_t depth = std::min(
      std::max(static_cast<std::int64_t>(model_.selection.value_or(0)) + firstPage, firstPage), keptOnReload);
  const PanelModel::Request request = model_.beginRequest();
  // Stored before the query is handed over, so older queries still waiting in the store can see
  // that they were overtaken, and this one finds its own number.
  latest_->store(request.generation);
  const std::optional<std::string> gated = request.source;
  providers_.rows(rowQuery(request, depth, std::nullopt), [this, alive = std::weak_ptr<bool>(alive_), request, gated,
                                                           then = std::move(then)](std::optional<PanelRowPage> page) {
    if (alive.expired()) return;
    if (page && model_.isCurrent(request)) {
      showRows(std::move(*page), request, gated);
      // The whole history's next page at once, so scrolling finds it read. A search's next
      // page waits until the list is scrolled: the next keystroke should not queue behind it.
      if (nextPage_ && request.query.empty()) fetchMore();
    }
    // Runs for a dropped or empty answer too, so a caller waiting for the rows is not left
    // hanging.
    if (then) then();
  });
}

void ClipboardPanelController::showRows(PanelRowPage page, const PanelModel::Request& request,
                                        const std::optional<std::string>& gatedSource) {
  // When the model refuses the rows, nothing below may run: the cursor and the request must keep
  // describing the list that is still on screen.
  if (!model_.show(std::move(page.rows), request)) return;
  shownRequest_ = request;
  nextPage_ = page.next;
  // A page still being read for the previous list will not clear this flag, because its answer
  // returns early once `shownRequest_` differs. Without the reset here, no further page could be
  // read.
  fetching_ = false;
  gatedSource_ = gatedSource;
  view_.rowsReset();
  refreshSelection();
  // Has to follow the assignment of `nextPage_`, which `hasMoreRows` reads to choose between "N"
  // and "N+".
  setStatus(statusLine(model_, gatedSource, hasMoreRows()), false);
  rebuildSourceStrip();
  if (announcer_ != nullptr) {
    announcer_->announceSearchResult(Announcement::searchResults(static_cast<long long>(model_.rows.size())));
  }
}

void ClipboardPanelController::fetchMore() { fetchMore(laterPage); }

void ClipboardPanelController::fetchMore(std::int64_t limit) {
  // The window may report the list's end many times while scrolling; `fetching_` lets one read
  // through, and an empty cursor means the last page has been read.
  if (fetching_ || !nextPage_ || !shownRequest_ || !providers_.rows) return;
  const PanelModel::Request request = *shownRequest_;
  if (!model_.isCurrent(request) || request.view != PanelModel::View::history) return;
  fetching_ = true;
  providers_.rows(rowQuery(request, limit, nextPage_), guarded([this, request](std::optional<PanelRowPage> page) {
                    // Tested before `fetching_` is cleared, since the flag then belongs to the
                    // newer list and its own read.
                    if (shownRequest_ != request) return;  // a newer list took its place
                    fetching_ = false;
                    // The cursor stays as it was, so the same page can be asked for again later.
                    if (!page || !model_.isCurrent(request)) return;
                    // Both numbers are taken before the rows are moved into the model. With 20
                    // rows shown and a page of 200, the window is told of 200 rows after the first
                    // 20.
                    const auto first = static_cast<int>(model_.rows.size());
                    const auto count = static_cast<int>(page->rows.size());
                    if (!model_.appendPage(std::move(page->rows), request)) return;
                    nextPage_ = page->next;
                    if (count > 0) view_.rowsAppended(first, count);
                    setStatus(statusLine(model_, gatedSource_, hasMoreRows()), false);
                  }));
}

// Answers false when there is no queue, after taking the model out of its view, and true once the
// items were gone through, even if the rows were then dropped as stale.
void ClipboardPanelController::reloadQueue(std::function<void(bool)> answered) {
  const auto queue = providers_.queueProvider ? providers_.queueProvider() : std::nullopt;
  if (!queue) {
    model_.queueEnded();
    answered(false);
    return;
  }
  const PanelModel::Request request = model_.beginRequest();
  latest_->store(request.generation);
  // `rows` and `indices` run in parallel, the second holding each row's place in the queue. If the
  // second of three items has left the history, two rows remain with the indices 0 and 2, so edits
  // still reach the right place.
  struct Collected {
    PasteQueue queue;
    std::vector<PanelRow> rows;
    std::vector<int> indices;
    std::size_t position = 0;
    std::function<void()> step;
  };
  // `step` lives inside this object and therefore holds it weakly; a strong reference would keep
  // it alive forever. Between steps the pending reply owns it.
  auto collected = std::make_shared<Collected>();
  collected->queue = *queue;
  const std::int64_t at = now();
  // One item after another, as the queue orders them; items gone from the history are left out.
  collected->step = [this, alive = std::weak_ptr<bool>(alive_), weak = std::weak_ptr<Collected>(collected), request, at,
                     answered = std::move(answered)]() {
    auto c = weak.lock();
    if (alive.expired() || !c) return;
    if (c->position < c->queue.items.size() && providers_.queueRow) {
      // Advanced before the call, so a provider that answers at once finds the next position
      // already set.
      const auto position = c->position++;
      providers_.queueRow(c->queue.items[position], at, [c, position](std::optional<PanelRow> row) {
        if (row) {
          c->rows.push_back(std::move(*row));
          c->indices.push_back(static_cast<int>(position));
        }
        c->step();
      });
      return;
    }
    // The queue is read again because it may have been edited while the rows came in one by one;
    // rows gathered for a different queue are not shown.
    const auto current = providers_.queueProvider ? providers_.queueProvider() : std::nullopt;
    if (model_.showingQueue && current == c->queue &&
        model_.showQueue(std::move(c->rows), std::move(c->indices), c->queue.next, request)) {
      view_.rowsReset();
      refreshSelection();
      setStatus(PasteQueueMenu::header(c->queue), false);
      rebuildSourceStrip();
    }
    answered(true);
  };
  collected->step();
}

void ClipboardPanelController::reloadSnippets() {
  // The snippets are at hand, so the view is filled within this call and no row query is sent.
  // Without a provider the library counts as empty.
  model_.showSnippets(providers_.snippetsProvider ? providers_.snippetsProvider() : std::vector<transform::Snippet>{});
  view_.rowsReset();
  refreshSelection();
  setStatus(PanelSnippets::statusLine(model_), false);
  rebuildSourceStrip();
  if (announcer_ != nullptr) announcer_->announceSearchResult(PanelSnippets::spokenResult(model_));
}

void ClipboardPanelController::snippetsChanged() {
  if (!view_.isBuilt()) return;
  if (model_.showingSnippets) {
    reloadSnippets();
  } else {
    rebuildSourceStrip();
  }
}

void ClipboardPanelController::queueChanged() {
  if (!view_.isBuilt()) return;
  if (model_.showingQueue) {
    // Posted, so the queue is read after the code that reported the change has returned. In the
    // other views only the pills can be affected.
    loop_.post(guarded([this] { reload(); }));
  } else {
    rebuildSourceStrip();
  }
}

void ClipboardPanelController::loadKnownSources(std::function<void()> then) {
  // Counted up even when no provider is set, so answers to earlier requests are dropped in either
  // case.
  const std::int64_t request = ++knownSourcesRequest_;
  if (!providers_.knownSources) return;
  providers_.knownSources(PanelCommand::sourcePillCeiling,
                          guarded([this, request, then = std::move(then)](std::vector<PanelModel::KnownSource> found) {
                            if (request != knownSourcesRequest_) return;  // a newer request started
                            // Updates the model alone; the pills change when the strip is next
                            // rebuilt. `then` is skipped for an overtaken request.
                            model_.setKnownSources(std::move(found));
                            if (then) then();
                          }));
}

void ClipboardPanelController::rebuildSourceStrip() {
  if (!view_.isBuilt()) return;
  // The providers are asked on each rebuild and nothing is kept, so the pills follow a queue that
  // ended or a library that became empty.
  const bool queueExists = providers_.queueProvider && providers_.queueProvider().has_value();
  const bool hasSnippets = providers_.snippetsProvider && !providers_.snippetsProvider().empty();
  view_.setPills(SourceStrip::pills(model_, queueExists, hasSnippets));
  view_.setListLabel(l10n::localized(textDomain, model_.showingSnippets ? "Snippets" : "Clipboard history"));
}

}  // namespace morvelt::app
