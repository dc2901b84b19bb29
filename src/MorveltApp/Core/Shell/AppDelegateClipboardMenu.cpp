// The clipboard section of the status menu (the history command, the paste queue's rows, the
// newest items and "Clear History…"), the paste queue's hooks and what follows each of its
// changes, and the snippet paste with its caret placement.

#include <set>

#include "MorveltApp/Core/Clipboard/PasteChord.h"
#include "MorveltApp/Core/Clipboard/PasteQueueHooks.h"
#include "MorveltApp/Core/History/WebSearch.h"
#include "MorveltApp/Core/Libraries/SnippetCaret.h"
#include "MorveltApp/Core/Log/DiagnosticLog.h"
#include "MorveltApp/Core/Menu/ClipMenuItems.h"
#include "MorveltApp/Core/Queue/PasteQueueMenu.h"
#include "MorveltApp/Core/Shell/AppDelegate.h"
#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace morvelt::app {
namespace {

std::string localized(const char* english) { return l10n::localized(textDomain, english); }

void logClipboard(const LogLine& line) { DiagnosticLog::write(line, DiagnosticLog::Channel::clipboard); }

// The excerpts of queued items, asked for one after another.
struct ExcerptFetch {
  std::vector<std::string> ids;
  // Index of the next id to ask for; the ids before it have already been asked.
  std::size_t next = 0;
  // Every answer, an empty text included.
  std::map<std::string, std::string> kept;
  // Weak, so a running fetch does not keep the queue controller alive.
  std::weak_ptr<PasteQueueController> queue;
  std::function<void(ExcerptFetch&)> done;
};

// Each answer triggers the next request, so one is open at a time. With ids {a, b}: `next` goes 0
// to 1 and a is asked; its answer leads to b and `next` 2; after that answer 2 < 2 fails and
// `done` runs. If the controller or its `excerpt` hook goes away in between, `done` runs early
// with the texts kept so far.
void fetchNext(const std::shared_ptr<ExcerptFetch>& fetch) {
  const auto queue = fetch->queue.lock();
  if (fetch->next < fetch->ids.size() && queue && queue->excerpt) {
    // The id is copied and the index advanced before the call, so an answer that arrives inside
    // the call already finds the next position.
    const std::string id = fetch->ids[fetch->next++];
    // The callback's shared reference is what keeps the fetch alive between requests.
    queue->excerpt(id, [fetch, id](std::optional<std::string> text) {
      // A missing answer is not stored, so its id still counts as missing and is asked for again
      // at the next queue change. An empty text is stored and is not asked for again.
      if (text) fetch->kept[id] = std::move(*text);
      fetchNext(fetch);
    });
    return;
  }
  if (fetch->done) fetch->done(*fetch);
}

}  // namespace

// Null when there is no clipboard control or it has no history; the callers here check before they
// use it.
ClipboardHistory* AppDelegate::clipboardHistory() const noexcept {
  return clipboard_ ? clipboard_->history() : nullptr;
}

// MARK: The section

std::vector<MenuRow> AppDelegate::clipboardSection() {
  // Without a history the section is left out altogether. The off and failed states return early
  // below, so the queue's rows and the items appear only while the history runs.
  ClipboardHistory* history = clipboardHistory();
  if (history == nullptr) return {};
  std::vector<MenuRow> rows;
  rows.push_back(MenuRow::separator());
  const auto state = history->state();
  switch (state.kind) {
    case ClipboardHistory::State::Case::off:
      rows.push_back(MenuRow::info(localized("Clipboard history is off")));
      return rows;
    case ClipboardHistory::State::Case::failed:
      // The warning above says why, once for the history and the rules.
      if (history->keyTrouble() == ClipboardHistory::KeyTrouble::locked) {
        rows.push_back(MenuRow::info(localized("Clipboard history waits for the keyring")));
        return rows;
      }
      rows.push_back(
          MenuRow::info(l10n::localizedFormat(textDomain, "Clipboard history is not working: %@", {state.reason})));
      // The way out when the keyring lost the key: the old files set aside, a new history.
      if (historyKeyMissing()) {
        rows.push_back(MenuRow::item(localized("Start a new history…"), command(&AppDelegate::confirmNewHistory)));
      }
      return rows;
    case ClipboardHistory::State::Case::running: break;
  }
  rows.push_back(showHistoryRow());
  appendPasteQueueRows(rows);
  // The rows come from the service's memory: the rebuild reads no database.
  const auto& recent = history->recent();
  if (recent.empty()) rows.push_back(MenuRow::info(localized("nothing copied yet")));
  const std::int64_t now = nowMilliseconds();
  auto self = weak();
  // The actions are stored in cached rows and can run long after this rebuild. They therefore hold
  // only the weak app and receive the item's id as an argument, which lets a row from an earlier
  // rebuild still work.
  ClipMenuItems::Actions actions;
  actions.paste = [self](const std::string& id) {
    auto app = self.lock();
    if (!app) return;
    // The service reports the outcome itself.
    if (auto* service = app->clipboardHistory()) service->paste(id, false, [](std::optional<clip::PasteOutcome>) {});
  };
  actions.viewInFull = [self](const std::string& id) {
    if (auto app = self.lock()) {
      if (auto* panel = app->preparedPanel()) panel->showFullPreview(id);
    }
  };
  actions.search = [self](const std::string& id) {
    if (auto app = self.lock()) app->clipboardItemsChosen(id, true);
  };
  actions.remove = [self](const std::string& id) {
    if (auto app = self.lock()) app->clipboardItemsChosen(id, false);
  };
  // An item's row is measured once: it is made again only when its title or its age changed.
  std::vector<clip::ClipItemRow> changed;
  // The cache is keyed by item id. A row is reused while both its title and its age text still
  // match: if only one item's age text has moved on, that item alone goes into `changed` and the
  // others keep their measured rows.
  for (const auto& item : recent) {
    const auto cached = clipRows_.find(item.id);
    if (cached == clipRows_.end() || cached->second.title != ClipMenuItems::title(item) ||
        cached->second.row.trailing != history->age(item, now)) {
      changed.push_back(item);
    }
  }
  if (!changed.empty()) {
    auto made = ClipMenuItems::rows(
        changed, [history, now](const clip::ClipItemRow& item) { return history->age(item, now); },
        TextMetrics{[this](std::string_view text) { return env_.views.menuTextWidth(text); },
                    [this](std::string_view text) { return env_.views.menuTextAdvances(text); }},
        actions);
    // Pairs results by position: `made` must hold one row for each changed item, in the same
    // order.
    for (std::size_t i = 0; i < changed.size(); ++i) {
      clipRows_[changed[i].id] = CachedClipRow{ClipMenuItems::title(changed[i]), std::move(made[i])};
    }
  }
  std::vector<MenuRow> items;
  items.reserve(recent.size());
  std::set<std::string, std::less<>> shown;
  for (const auto& item : recent) {
    // `at` finds an entry for each item, since it was either cached already or has just been made.
    // The row is copied so that the cache keeps its own for the next rebuild.
    items.push_back(clipRows_.at(item.id).row);
    shown.insert(item.id);
  }
  // Drops the rows of items no longer among the recent ones; without this the cache would grow
  // with each item ever shown.
  std::erase_if(clipRows_, [&](const auto& entry) { return !shown.contains(entry.first); });
  std::ranges::move(items, std::back_inserter(rows));
  if (const auto event = history->lastEvent()) rows.push_back(MenuRow::info(*event));
  if (!recent.empty())
    rows.push_back(MenuRow::item(localized("Clear History…"), command(&AppDelegate::confirmClearHistory)));
  return rows;
}

// The chord is read at each rebuild, so a changed shortcut shows the next time the menu is made.
MenuRow AppDelegate::showHistoryRow() {
  auto row = MenuRow::item(localized("Show History…"), command(&AppDelegate::toggleClipboardPanel));
  row.chord = chordFor(HotkeyID::clipboardPanel);
  return row;
}

// Serves two menu commands: `search` true looks the item up on the web, false deletes it.
void AppDelegate::clipboardItemsChosen(const std::string& itemID, bool search) {
  ClipboardHistory* history = clipboardHistory();
  if (history == nullptr) return;
  if (!search) {
    history->deleteItem(itemID, [self = weak(), itemID](bool deleted) {
      auto app = self.lock();
      if (!app || !deleted) return;
      // Runs only after the history confirms the deletion, so the queue does not go on to paste an
      // entry that is gone. A failed deletion leaves the queue and the menu as they were.
      app->pasteQueue_->forget(itemID);
      app->refreshMenu();
    });
    return;
  }
  if (auto* panel = preparedPanel()) {
    panel->searchWeb(itemID);
    return;
  }
  // Without the panel: the item's text as the menu holds it.
  for (const auto& item : history->recent()) {
    // An id that is no longer among the recent items matches nothing, and the command ends without
    // a message.
    if (item.id != itemID) continue;
    // The search text is preferred, and the preview stands in when there is none. If both are
    // missing, or no address can be made from the text, the user is told in the menu.
    const auto text = item.searchText ? item.searchText : item.previewText;
    const auto address = text ? WebSearch::url(*text, settings().searchEngine()) : std::nullopt;
    if (!address) {
      lastResult_ = localized("there is nothing to search for in this item");
      refreshMenu();
      return;
    }
    (void)openURL(*address);  // a browser that did not open is said at the caret
    return;
  }
}

// MARK: Clearing

void AppDelegate::confirmClearHistory() {
  // Clearing takes two asynchronous steps, the count and then the question, and only a yes reaches
  // `clearHistory`.
  ClipboardHistory* history = clipboardHistory();
  if (history == nullptr) return;
  // The question names what will really go: every entry that is not pinned, not only the rows
  // the menu shows.
  history->clearableCount([self = weak()](std::optional<std::int64_t> count) {
    auto app = self.lock();
    if (!app) return;
    // No count means the read failed, which is kept apart from a count of zero: one reports an
    // error, the other that nothing can be cleared. Neither asks the question.
    if (!count) {
      app->lastResult_ = localized("the clipboard history could not be read, so nothing was cleared");
      app->refreshMenu();
      return;
    }
    if (*count == 0) {
      app->lastResult_ = localized("nothing to clear: pinned entries stay");
      app->refreshMenu();
      return;
    }
    AppViews::Question question{
        localized("Clear the clipboard history?"),
        l10n::localizedCount(textDomain,
                             "%lld entry will be deleted. It cannot be recovered — the content is erased at once.",
                             "%lld entries will be deleted. They cannot be recovered — the content is erased at once.",
                             static_cast<long long>(*count)),
        localized("Clear"), localized("Cancel")};
    // Captures the weak reference, not the locked `app`, so an open question does not keep the
    // application alive; the app is looked up again when the answer comes.
    app->env_.views.ask(question, [self](bool clear) {
      if (!clear) return;
      if (auto again = self.lock()) again->clearHistory(0);
    });
  });
}

// The argument is not used. The number shown afterwards is the one `clearAll` reports, which can
// differ from the number in the question if entries came or went while it was open.
void AppDelegate::clearHistory(std::int64_t /*asked*/) {
  ClipboardHistory* history = clipboardHistory();
  if (history == nullptr) return;
  history->clearAll([self = weak()](std::optional<std::int64_t> removed) {
    auto app = self.lock();
    if (!app) return;
    if (!removed) {
      app->lastResult_ = localized("the clipboard history was not cleared: its store failed");
      app->refreshMenu();
      return;
    }
    // A queue of items that are gone ends.
    if (app->pasteQueue_->queue()) app->pasteQueue_->finish();
    app->lastResult_ = l10n::localizedFormat(textDomain, "history cleared (%lld)", {static_cast<long long>(*removed)});
    app->refreshMenu();
  });
}

// MARK: The paste queue

void AppDelegate::wirePasteQueue() {
  // The app owns the queue and the queue stores these hooks, so they hold the app weakly to avoid
  // a cycle. The history is fetched anew at each use, so the queue does not hold on to a history
  // that has since been replaced.
  auto self = weak();
  // Pastes, checks and names its entries through the history, as the queue's tests do.
  PasteQueueHooks::connect(pasteQueue_, [self]() -> ClipboardHistory* {
    auto app = self.lock();
    return app ? app->clipboardHistory() : nullptr;
  });
  auto& queue = *pasteQueue_;
  queue.plate = [self](const std::string& line) {
    if (auto app = self.lock()) app->showQueuePlate(line);
  };
  queue.changed = [self] {
    if (auto app = self.lock()) app->pasteQueueChanged();
  };
  queue.chord = [self] {
    auto app = self.lock();
    return (app ? app->chordFor(HotkeyID::pasteNext) : HotkeyID::pasteNext.defaultBinding()).globalDisplay();
  };
  // The service has just said it on its status line, with the key the target pastes with.
  queue.degradedLine = [self](const clip::PasteOutcome& outcome) {
    // Repeats the history's own last line, so that the menu and the queue say the same thing; only
    // when there is none is a sentence made from the outcome.
    auto app = self.lock();
    ClipboardHistory* history = app ? app->clipboardHistory() : nullptr;
    if (history != nullptr) {
      if (auto said = history->lastEvent()) return *said;
    }
    return PasteChord::copiedOnlyText(outcome);
  };
}

// Follows each change of the queue. The old flag is compared before it is overwritten, so
// "queue.finished" is logged once, on the step from open to closed: open, open, closed, closed
// gives one line.
void AppDelegate::pasteQueueChanged() {
  const bool open = pasteQueue_->queue().has_value();
  if (!open && pasteQueueWasOpen_) logClipboard(LogLine("queue.finished"));
  pasteQueueWasOpen_ = open;
  // Comes before the menu rebuild, which reads the excerpts: those of entries that left the queue
  // are dropped first.
  refreshQueueExcerpts();
  refreshMenu();
  if (panel_) panel_->queueChanged();
}

// Keeps `queueExcerpts_` in step with the queue: cleared when the queue ends, trimmed to the
// entries still queued, and filled by a fetch for those not known yet.
void AppDelegate::refreshQueueExcerpts() {
  const auto& queue = pasteQueue_->queue();
  if (!queue) {
    queueExcerpts_.clear();
    return;
  }
  // A set, so an item queued more than once is asked for once: a, b, a gives requests for a and b.
  const std::set<std::string> queued(queue->items.begin(), queue->items.end());
  std::erase_if(queueExcerpts_, [&](const auto& entry) { return !queued.contains(entry.first); });
  std::vector<std::string> missing;
  for (const auto& id : queued) {
    // Tests for the key and not for a non-empty text, so an item whose excerpt is empty is not
    // fetched again at each change.
    if (!queueExcerpts_.contains(id)) missing.push_back(id);
  }
  if (missing.empty()) return;
  // One at a time, off the rebuild; the menu shows "…" until they are in.
  auto fetch = std::make_shared<ExcerptFetch>();
  fetch->ids = std::move(missing);
  fetch->queue = pasteQueue_;
  fetch->done = [self = weak()](ExcerptFetch& fetched) {
    auto app = self.lock();
    if (!app || fetched.kept.empty()) return;
    // The queue may have moved on while the texts were being fetched, so it is read again and only
    // entries still in it are stored. If a and b were asked for and a has left since, only b is
    // kept. Storing by id also lets overlapping fetches end in any order: a later text simply
    // replaces the earlier one.
    const auto& now = app->pasteQueue_->queue();
    if (!now) return;
    const std::set<std::string> still(now->items.begin(), now->items.end());
    for (auto& [id, text] : fetched.kept) {
      if (still.contains(id)) app->queueExcerpts_[id] = std::move(text);
    }
    app->refreshMenu();
  };
  fetchNext(fetch);
}

// Turns the queue and the excerpts known so far into menu rows. It starts no fetch itself;
// `pasteQueueChanged` does that and the menu is rebuilt when the texts are in.
void AppDelegate::appendPasteQueueRows(std::vector<MenuRow>& rows) {
  const auto& queue = pasteQueue_->queue();
  const auto entries = PasteQueueMenu::entries(queue, queueExcerpts_);
  auto self = weak();
  for (const auto& entry : PasteQueueMenu::rows(entries)) {
    if (entry.isHeader) {
      rows.push_back(MenuRow::header(entry.title));
      continue;
    }
    // Stays empty for an entry with no action, which gives a row that runs nothing.
    std::function<void()> action;
    switch (entry.action) {
      case PasteQueueMenu::Action::start:
        action = [self] {
          auto app = self.lock();
          if (!app) return;
          app->pasteQueue_->beginRecording();
          // The queue is read again after the call, so the log line is written only when recording
          // has really begun.
          if (const auto& open = app->pasteQueue_->queue(); open && open->recording) {
            logClipboard(LogLine("queue.recording"));
          }
        };
        break;
      case PasteQueueMenu::Action::skip:
        action = [self] {
          if (auto app = self.lock()) app->pasteQueue_->skipNext();
        };
        break;
      case PasteQueueMenu::Action::finish:
        action = [self] {
          if (auto app = self.lock()) app->pasteQueue_->finish();
        };
        break;
      case PasteQueueMenu::Action::none: break;
    }
    auto row = MenuRow::item(entry.title, std::move(action));
    row.enabled = entry.enabled;
    rows.push_back(std::move(row));
  }
  // Divides the queue's rows from the clipboard items that follow, and is left out while no queue
  // is open.
  if (queue) rows.push_back(MenuRow::separator());
}

void AppDelegate::startQueue(std::vector<std::string> itemIDs) {
  // A request that arrives while the queue is busy, or that names no items, is dropped without a
  // message.
  if (pasteQueue_->busy() || itemIDs.empty()) return;
  // Taken before the list is moved into `start`, after which its size could no longer be relied
  // on.
  const auto count = static_cast<long long>(itemIDs.size());
  pasteQueue_->start(std::move(itemIDs), [self = weak(), count] {
    auto app = self.lock();
    if (!app) return;
    // The panel is dismissed from the queue's callback and not up front, so a start that does not
    // call back leaves it open.
    if (app->panel_) app->panel_->dismissForQueue();
    logClipboard(LogLine("queue.started", {LogField("count", count)}));
  });
}

// MARK: Notes at the caret

void AppDelegate::showQueuePlate(const std::string& text) {
  // The plate goes to the application the tracker holds as current; with none tracked, it is shown
  // with process id -1 and an empty bundle id.
  showHUD(CorrectionHUDModel::Kind::appliedNoUndo, "", "", text, tracker_.currentPID.value_or(-1),
          tracker_.current.value_or(std::string()));
}

void AppDelegate::showCaretNote(const std::optional<clip::RunningAppRef>& target, const std::string& note) {
  if (!target) {
    showQueuePlate(note);
    return;
  }
  // The process id comes from the paste target itself; only a missing bundle id is filled in from
  // the tracked application.
  const std::string bundleID = target->bundleID ? *target->bundleID : tracker_.current.value_or(std::string());
  showHUD(CorrectionHUDModel::Kind::appliedNoUndo, "", "", note, target->pid, bundleID);
}

// MARK: Snippets

void AppDelegate::pasteSnippet(std::string text, std::optional<std::int64_t> caretOffset) {
  // Pastes first and deals with the caret only in the report's callback, since the caret can be
  // moved only once the text is in the target. `caretOffset` is carried along for that.
  ClipboardHistory* history = clipboardHistory();
  if (history == nullptr) return;
  history->pasteText(text, [self = weak(), caretOffset](std::optional<ClipboardHistory::PasteReport> report) {
    auto app = self.lock();
    if (!app) return;
    // The outcome is spoken, a paste that could only copy included.
    if (report && app->announcer_) app->announcer_->announcePasteOutcome(report->outcome);
    // No report at all counts as not pasted.
    const bool pasted = report && report->outcome.isPasted();
    const auto target = report ? report->target : std::nullopt;
    const bool lockedToHints = target && target->bundleID && app->profiles_.isLockedToHints(target->bundleID);
    // The branch below uses `target` and `applier_` without checking them again. It relies on
    // `before` never answering `move` when either is absent, which is why both facts are passed
    // in.
    auto decision = SnippetCaret::before(caretOffset, pasted, lockedToHints, target.has_value(),
                                         app->applier_ != nullptr);
    if (decision.kind == SnippetCaret::Decision::Case::move) {
      const auto outcome = app->applier_->moveCaretLeft(decision.cursorBack, target->pid);
      // Replaces the first decision with the result of the move, so the log line and the note
      // below describe what happened and not what was planned. The number of arrows posted is read
      // directly after the move it belongs to.
      decision = SnippetCaret::after(decision.cursorBack, outcome, app->applier_->lastArrowsPosted());
    }
    // Reached whether or not the caret was moved, so each paste that reports back while the app is
    // alive leaves one line.
    logClipboard(decision.logLine());
    // The caret is not where the snippet wants it, also when the move stopped part-way.
    if (decision.showsNote()) app->showCaretNote(target, decision.note());
  });
}

}  // namespace morvelt::app
