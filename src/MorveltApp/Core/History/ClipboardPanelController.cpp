// The history panel's controller: its providers, opening and closing, commands, and the texts
// of its rows and status line.

#include "MorveltApp/Core/History/ClipboardPanelController.h"

#include "MorveltApp/Core/Announcements/AccessibilityAnnouncer.h"
#include "MorveltApp/Core/Appearance/AppearanceTraits.h"
#include "MorveltApp/Core/History/PanelKeyRouter.h"
#include "MorveltApp/Core/History/PanelPlacement.h"
#include "MorveltApp/Core/History/Tools/PanelSnippets.h"
#include "MorveltApp/Core/Log/DiagnosticLog.h"
#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace morvelt::app {
namespace {

std::string text(const char* msgid) { return l10n::localized(textDomain, msgid); }

}  // namespace

// The view is borrowed and must outlive the controller. The announcer may be null; then nothing is
// spoken.
ClipboardPanelController::ClipboardPanelController(MainLoop& loop, ClipboardPanelView& view, Providers providers,
                                                   AccessibilityAnnouncer* announcer, AppearanceTraits* traits)
    : loop_(loop),
      view_(view),
      providers_(std::move(providers)),
      announcer_(announcer),
      traits_(traits),
      worker_(loop) {}

ClipboardPanelController::~ClipboardPanelController() {
  worker_.cancelAll();
  // Expires the weak pointers held by the view's events and by late replies, which test them
  // before they use the controller.
  alive_.reset();
}

// Every callback holds its own copy of the shared pointer, so the service lives at least as long
// as the providers do. The clock, the queue, the saved size and the tool commands are not filled
// in here; the code that uses them tests for their absence.
ClipboardPanelController::Providers ClipboardPanelController::forService(
    const std::shared_ptr<ClipboardService>& service) {
  Providers p;
  p.rows = [service](const RowQuery& q, Reply<std::optional<PanelRowPage>> reply) {
    ClipboardService::RowPageRequest request;
    request.query = q.query;
    request.filter = q.filter;
    request.source = q.source;
    request.after = q.after;
    request.limit = q.limit;
    request.nowMS = q.nowMS;
    request.latest = q.latest;
    request.generation = q.generation;
    service->rowPage(request, std::move(reply));
  };
  p.knownSources = [service](std::int64_t limit, Reply<std::vector<PanelModel::KnownSource>> reply) {
    // The database and the model each have their own KnownSource type; only the bundle ID and the
    // name are carried over.
    service->knownSources(limit, [reply = std::move(reply)](std::vector<clip::KnownSource> found) {
      std::vector<PanelModel::KnownSource> out;
      out.reserve(found.size());
      for (auto& source : found) out.push_back({std::move(source.bundleID), std::move(source.name)});
      reply(std::move(out));
    });
  };
  p.preview = [service](const std::string& id, Reply<ClipboardService::Preview> reply) {
    service->preview(id, std::move(reply));
  };
  p.queueRow = [service](const std::string& id, std::int64_t nowMS, Reply<std::optional<PanelRow>> reply) {
    service->panelRow(id, nowMS, std::move(reply));
  };
  p.paste = [service](const std::string& id, bool plain, Reply<std::optional<clip::PasteOutcome>> reply) {
    service->paste(id, plain, std::move(reply));
  };
  // The one provider here without a reply: the panel does not learn how the copy went.
  p.copyOnly = [service](const std::string& id) { service->copyOnly(id, false); };
  p.togglePin = [service](const std::string& id, Reply<bool> reply) { service->togglePin(id, std::move(reply)); };
  p.deleteItem = [service](const std::string& id, Reply<bool> reply) { service->deleteItem(id, std::move(reply)); };
  p.pasteText = [service](const std::string& pasted, Reply<std::optional<clip::PasteOutcome>> reply) {
    service->pasteText(pasted, std::move(reply));
  };
  p.text = [service](const std::string& id, Reply<std::optional<std::string>> reply) {
    service->text(id, std::move(reply));
  };
  p.thumbnail = [service](const std::string& id, Reply<std::optional<clip::Bytes>> reply) {
    service->thumbnail(id, std::move(reply));
  };
  p.icon = [service](const std::string& bundleID, Reply<std::optional<clip::Bytes>> reply) {
    service->sourceIcon(bundleID, std::move(reply));
  };
  return p;
}

// MARK: Opening and closing

void ClipboardPanelController::build() {
  // The window is built at the first opening and kept, so the events are wired once.
  if (view_.isBuilt()) return;
  ClipboardPanelView::Events events;
  // Handlers that return a value test alive_ themselves, so a call that comes after the controller
  // has gone gets false, 0 or an empty value.
  events.key = [this, alive = std::weak_ptr<bool>(alive_)](std::uint16_t keyCode, std::uint64_t flags) {
    return !alive.expired() && handleKey(keyCode, flags);
  };
  events.command = [this, alive = std::weak_ptr<bool>(alive_)](const PanelCommand& command) {
    return !alive.expired() && handle(command);
  };
  events.query = guarded([this](const std::string& query) { searchFieldChanged(query); });
  events.select = guarded([this](int row) { selectFromView(row); });
  events.commandClick = guarded([this](int row) { commandClick(row); });
  // The row number is dropped because pasteSelected acts on the model's selection; the row must
  // have been selected before it is activated.
  events.activate = guarded([this](int) { handle(PanelCommand::pasteSelected()); });
  events.rowAction = [this, alive = std::weak_ptr<bool>(alive_)](int row, const PanelCommand& command) {
    return !alive.expired() && rowAction(row, command);
  };
  events.pill = guarded([this](const PanelPill& pill) { pillPressed(pill); });
  events.lostActivation = guarded([this] { dismiss(DismissReason::clickedOutside); });
  events.nearEnd = guarded([this] { fetchMore(); });
  events.rowCount = [this, alive = std::weak_ptr<bool>(alive_)] { return alive.expired() ? 0 : rowCount(); };
  events.row = [this, alive = std::weak_ptr<bool>(alive_)](int row) {
    return alive.expired() ? PanelRowDisplay{} : rowDisplay(row);
  };
  events.accessibleValue = [this, alive = std::weak_ptr<bool>(alive_)](int row) {
    return alive.expired() ? std::string() : accessibleValue(row);
  };
  events.rowActions = [this, alive = std::weak_ptr<bool>(alive_)](int row) {
    return alive.expired() ? std::vector<std::pair<std::string, PanelCommand>>{} : rowActions(row);
  };
  events.rowMenu = guarded([this](std::optional<int> row, std::optional<ScreenPoint> at) { openRowMenu(row, at); });
  events.thumbnail = [this, alive = std::weak_ptr<bool>(alive_)](const std::string& id,
                                                                 Reply<std::optional<clip::Bytes>> reply) {
    // The reply is answered even when there is nothing to ask, so the view is not left waiting for
    // a picture.
    if (alive.expired() || !providers_.thumbnail) return reply(std::nullopt);
    providers_.thumbnail(id, std::move(reply));
  };
  events.icon = [this, alive = std::weak_ptr<bool>(alive_)](const std::string& bundleID,
                                                            Reply<std::optional<clip::Bytes>> reply) {
    if (alive.expired() || !providers_.icon) return reply(std::nullopt);
    providers_.icon(bundleID, std::move(reply));
  };
  // The events go in before the window is built, so a view that asks for its rows while building
  // already has someone to ask.
  view_.setEvents(std::move(events));
  view_.build();
  view_.setListLabel(text("Clipboard history"));
}

bool ClipboardPanelController::isVisible() const { return view_.isBuilt() && view_.isVisible(); }

void ClipboardPanelController::toggle() {
  if (!isVisible()) {
    show();
  } else {
    dismiss(DismissReason::hotkeyToggle);
  }
}

void ClipboardPanelController::resetForOpening() {
  hideHelp();
  model_ = model_.reopened();
  // Starting again from 0 lets the first mark of this opening be spoken even if the last opening
  // also ended with one marked row.
  announcedMarks_ = 0;
  noticeShown_ = false;
  marksShown_.clear();
  shownRequest_.reset();
  // The paging state describes the list of the last opening and would not fit the rows about to be
  // loaded.
  nextPage_.reset();
  fetching_ = false;
  gatedSource_.reset();
  // Must follow the replacement of model_, so that the generation stored is that of the new model.
  latest_->store(model_.generation);
  view_.setSearchText({});
  // The list reads the model, which is empty now; the rows follow in a moment.
  view_.rowsReset();
}

void ClipboardPanelController::show(std::function<void()> then) {
  build();
  resetForOpening();
  // The reload is posted, not run here, so the window is presented without waiting for the rows.
  loop_.post(guarded([this, then = std::move(then)]() mutable {
    reload([this, then = std::move(then), alive = std::weak_ptr<bool>(alive_)] {
      // The callback may close the panel or even destroy the controller, so the weak pointer is
      // tested after it and before the controller is used again.
      if (then) then();
      if (alive.expired()) return;
      loadKnownSources([this] {
        // The panel may have been closed by the time the sources arrive.
        if (isVisible()) rebuildSourceStrip();
      });
    });
  }));
  std::optional<ScreenRect> frame;
  if (const auto screen = view_.screenUnderPointer()) {
    // Only the width and height count here; PanelPlacement works out the frame from them and the
    // screen. If no screen is found under the pointer, the frame stays empty and the view is
    // presented without one.
    ScreenRect size = view_.frame();
    // The first opening of a run takes the size the user left the panel at last time.
    if (!shownOnce_ && providers_.savedSize) {
      if (const auto saved = providers_.savedSize()) size = *saved;
    }
    frame = PanelPlacement::frame(size.width, size.height, *screen);
  }
  shownOnce_ = true;
  view_.present(frame);
}

void ClipboardPanelController::dismiss(DismissReason reason) {
  lastDismissRequest_ = reason;
  // Closing the window can make it report lost activation, which leads back here; the flag ends
  // that nested call. The reason is stored before this test, so lastDismissRequest_ holds the
  // latest request, nested or not.
  if (dismissing_) return;
  // The count goes up and the work is cancelled even if the window is already hidden, as can
  // happen when the application closes the panel on its way out.
  ++dismissals_;
  // Whatever a card started is of no use once the panel goes.
  worker_.cancelAll();
  if (!isVisible()) return;
  hideHelp();
  // The frame is read while the window is still open; show takes its size back at the first
  // opening of the next run.
  if (providers_.saveSize) providers_.saveSize(view_.frame());
  dismissing_ = true;
  view_.close();
  dismissing_ = false;
}

// MARK: Commands

bool ClipboardPanelController::handleKey(std::uint16_t keyCode, std::uint64_t modifierFlags) {
  const auto route = PanelKeyRouter::route(keyCode, modifierFlags, model_.showingQueue);
  // False leaves the key to the view. A routed key is reported as taken if its command did
  // something, or if the route claims the key regardless.
  if (!route) return false;
  const bool handled = handle(route->command);
  return handled || route->alwaysTaken;
}

bool ClipboardPanelController::handle(const PanelCommand& command) {
  // An open overlay takes every command, so the model and the list beneath it stay as they are.
  if (openOverlay_) return overlayCommand(command);
  if (command.kind == PanelCommand::Case::showKeyboardHelp) {
    showHelp();
    return true;
  }
  // The model changes first and answers with the effect still to be carried out. The search field
  // is brought in line with the model before the effect runs.
  const PanelEffect effect = model_.apply(command);
  lastEffect_ = effect;
  syncSearchField();
  perform(effect);
  using Case = PanelCommand::Case;
  // These commands can change the selection or the marks without leaving an effect to perform, so
  // the view is refreshed for them below. They count as handled even when nothing moved: an arrow
  // key on the last row is still taken and does not reach the view.
  bool navigation = command.kind == Case::moveSelection || command.kind == Case::extendSelection ||
                    command.kind == Case::jump || command.kind == Case::escape;
  // In the queue view, moving and removing entries are treated the same way; elsewhere they count
  // as handled only if they have an effect.
  if (model_.showingQueue && (command.kind == Case::moveInQueue || command.kind == Case::removeFromQueue)) {
    navigation = true;
  }
  if (effect.kind == PanelEffect::Case::nothing && navigation) refreshSelection();
  return effect.kind != PanelEffect::Case::nothing || navigation;
}

bool ClipboardPanelController::overlayCommand(const PanelCommand& command) {
  using Case = PanelCommand::Case;
  using Kind = OpenOverlay::Kind;
  // A copy, because dismissing the panel also hides the overlay, while the text is still needed
  // for the paste after it.
  const OpenOverlay open = *openOverlay_;
  const bool result = open.kind == Kind::transformResult || open.kind == Kind::fixResult;
  if (result && command.kind == Case::pasteSelected) {
    dismiss(DismissReason::pasted);
    if (providers_.pasteText) {
      // The outcome can arrive after the controller has gone; then, as with an empty outcome,
      // nothing is spoken.
      providers_.pasteText(open.text, [announcer = announcer_,
                                       alive = std::weak_ptr<bool>(alive_)](std::optional<clip::PasteOutcome> outcome) {
        if (!alive.expired() && outcome && announcer != nullptr) announcer->announcePasteOutcome(*outcome);
      });
    }
    return true;
  }
  // Help and preview are handled here alone. Any other overlay is offered the command first, and
  // only what its tool declines goes on to the closing keys below.
  const bool tool = open.kind != Kind::help && open.kind != Kind::preview;
  if (tool && providers_.toolCommand && providers_.toolCommand(open, command)) return true;
  if (command.kind == Case::quickLook || command.kind == Case::showKeyboardHelp || command.kind == Case::escape) {
    hideHelp();
  }
  // Commands that mean nothing to the overlay are swallowed, so they do not act on the hidden
  // list.
  return true;
}

void ClipboardPanelController::searchFieldChanged(const std::string& query) {
  // Some input is a command and not a search: it is wiped from the field and quick look is tried
  // instead.
  if (PanelKeyRouter::opensQuickLook(query)) {
    view_.setSearchText({});
    if (handle(PanelCommand::quickLook())) return;
    // Quick look did nothing, so the model's query is emptied to match the field that was just
    // cleared.
    perform(model_.setQuery({}));
    return;
  }
  perform(model_.setQuery(query));
}

void ClipboardPanelController::pillPressed(const PanelPill& pill) {
  PanelEffect effect = PanelEffect::nothing();
  switch (pill.kind) {
    case PanelPill::Kind::queue:
      // Without a queue to show, the pill does nothing and the view stays as it is.
      if (!providers_.queueProvider || !providers_.queueProvider()) return;
      effect = model_.enterQueue();
      break;
    case PanelPill::Kind::snippets: effect = model_.toggleSnippets(); break;
    case PanelPill::Kind::allSources:
    case PanelPill::Kind::source: {
      std::optional<std::string> bundleID;
      const auto& known = model_.knownSources;
      // Source tags count from 1: with three known sources, tags 1 to 3 pick entries 0 to 2. Tag
      // 0, or a tag past the end, leaves bundleID empty, and the model is then told to select no
      // particular source.
      if (pill.tag >= 1 && pill.tag <= static_cast<int>(known.size())) {
        bundleID = known[static_cast<std::size_t>(pill.tag - 1)].bundleID;
      }
      effect = model_.selectSource(bundleID);
      break;
    }
  }
  syncSearchField();
  perform(effect);
}

void ClipboardPanelController::selectFromView(int row) {
  if (syncingTable_) return;
  model_.select(row);
  refreshSelection();
}

void ClipboardPanelController::commandClick(int row) {
  // Marks stay as they are while an overlay is open.
  if (openOverlay_) return;
  model_.toggleMark(row);
  refreshSelection();
}

bool ClipboardPanelController::rowAction(int row, const PanelCommand& command) {
  // The view may name a row that has since left the list. A valid row is selected first, because
  // handle receives the command without a row.
  if (row < 0 || row >= rowCount()) return false;
  model_.select(row);
  refreshSelection();
  return handle(command);
}

void ClipboardPanelController::openRowMenu(std::optional<int> clicked, std::optional<ScreenPoint> at) {
  // The menu key opens the menu of the selected row, at that row.
  const std::optional<int> row = clicked ? clicked : model_.selection;
  if (!row || *row < 0 || *row >= rowCount()) return;
  const auto entries = PanelSnippets::rowMenu(model_, static_cast<std::size_t>(*row), openOverlay_.has_value());
  if (!entries) return;
  // The id is taken before the menu opens, since the list may change while the user chooses and
  // the index could then name another item. actOnRow finds the row again by this id.
  const std::string itemID = model_.rows[static_cast<std::size_t>(*row)].id;
  // A right-click chooses the row it lands on, as a click does: the row shown highlighted is
  // the row the menu, and any key after it, acts on. Marked rows stay marked.
  if (model_.marks.empty() && model_.selection != row) {
    model_.select(*row);
    refreshSelection();
  }
  if (!at) at = view_.rowAnchor(*row);
  std::vector<ClipboardPanelView::MenuItem> items;
  items.reserve(entries->size());
  for (const auto& entry : *entries) items.push_back({entry.title, entry.enabled});
  DiagnosticLog::write(LogLine("panel.rowMenu", {LogField("entries", static_cast<std::int64_t>(items.size()))}),
                       DiagnosticLog::Channel::clipboard, DiagnosticLog::Level::info);
  const auto chosen = view_.chooseFromMenu(items, at);
  // A menu closed without a choice gives no index. The bounds and the enabled state are checked
  // again, so a disabled entry cannot run its command.
  if (!chosen || *chosen >= entries->size() || !(*entries)[*chosen].enabled) return;
  actOnRow((*entries)[*chosen].command, itemID);
}

bool ClipboardPanelController::actOnRow(const PanelCommand& command, const std::string& itemID) {
  // With marks set, the selection is left alone and the id is not used; the command goes straight
  // on. Without marks, the row must be found and selected again first.
  if (model_.marks.empty()) {
    if (!model_.select(itemID)) return false;  // the row left the list meanwhile
    refreshSelection();
  }
  return handle(command);
}

void ClipboardPanelController::refreshSelection() {
  if (!view_.isBuilt()) return;
  const std::vector<int> marked = model_.marked();
  // Comparing with the marks last shown tells a change of marks from a mere move of the selection,
  // which leaves a notice standing.
  if (marked != marksShown_) {
    marksShown_ = marked;
    // A notice about the old marks says nothing of the new ones: the list's line returns.
    if (noticeShown_ && !model_.showingQueue && !model_.showingSnippets) {
      setStatus(statusLine(model_, gatedSource_, hasMoreRows()), false);
    }
  }
  // Showing the selection can make the view report it back as if the user had chosen it. While
  // this flag is up selectFromView ignores such reports, which would otherwise set the selection
  // again and start another refresh.
  syncingTable_ = true;
  view_.showSelection(model_.selection, marked);
  announceMarks();
  syncingTable_ = false;
}

void ClipboardPanelController::announceMarks() {
  const auto count = static_cast<std::int64_t>(model_.marked().size());
  // Only a change in the number is spoken: swapping one marked row for another stays silent, while
  // clearing two marks says that 0 are marked.
  if (count == announcedMarks_) return;
  announcedMarks_ = count;
  if (announcer_ != nullptr) {
    announcer_->announce(l10n::localizedFormat(textDomain, "Marked: %lld", {static_cast<long long>(count)}),
                         SpeechPriority::medium);
  }
}

void ClipboardPanelController::syncSearchField() {
  // The field is written only when it differs from the model, so text the user has just typed is
  // not set over again.
  if (view_.isBuilt() && view_.searchText() != model_.query) view_.setSearchText(model_.query);
}

void ClipboardPanelController::setStatus(const std::string& line, bool speak) {
  if (view_.isBuilt()) view_.setStatus(line);
  // What is spoken is a refusal or a word of a tool; the list's own lines are not.
  noticeShown_ = speak;
  if (speak) announce(line);
}

// Unlike setStatus with speak set, this shows the sentence without speaking it. The flag is raised
// all the same, so the next change of marks in the history list replaces the notice.
void ClipboardPanelController::showNotice(const std::string& sentence) {
  if (view_.isBuilt()) view_.setStatus(sentence);
  noticeShown_ = true;
}

void ClipboardPanelController::announce(const std::string& sentence) {
  if (announcer_ != nullptr) announcer_->announce(sentence, SpeechPriority::medium);
}

// Without a clock the time is 0.
std::int64_t ClipboardPanelController::now() const { return providers_.now ? providers_.now() : 0; }

std::string ClipboardPanelController::queueChord() const {
  return providers_.queueChord ? providers_.queueChord() : std::string("Ctrl+Alt+V");
}

std::vector<std::string> ClipboardPanelController::markedIDsForQueue() const {
  std::vector<std::string> out;
  for (const auto& row : model_.markedInCopyOrder()) out.push_back(row.id);
  return out;
}

// MARK: Texts

std::string ClipboardPanelController::statusLine(const PanelModel& model, const std::optional<std::string>& gatedSource,
                                                 bool more) {
  const auto count = static_cast<long long>(model.rows.size());
  // The query alone decides between the two words; an active type or source filter does not change
  // them.
  if (count == 0) return text(model.query.empty() ? "empty" : "nothing found");
  std::string filters;
  if (model.filter != PanelTypeFilter::all) filters += " · " + title(model.filter);
  if (gatedSource) {
    // A source that is not among the known ones has no name to show and adds nothing to the line.
    for (const auto& known : model.knownSources) {
      if (known.bundleID == *gatedSource) {
        filters += " · " + known.name;
        break;
      }
    }
  }
  // The plus sign says that more rows can be loaded. Each filter brings its own separator, so none
  // leaves a gap: 50 rows with more to come from a source named Editor read “50+ · Editor · Ctrl+/
  // help” in English, and 12 unfiltered rows “12 · Ctrl+/ help”.
  return more ? l10n::localizedFormat(textDomain, "%lld+%@ · Ctrl+/ help", {count, filters})
              : l10n::localizedFormat(textDomain, "%lld%@ · Ctrl+/ help", {count, filters});
}

std::optional<std::string> ClipboardPanelController::pasteHint(int row) {
  // Rows count from 0 and the digits from 1: row 0 shows Ctrl+1 and row 8 Ctrl+9. Later rows have
  // no single digit left and get no hint.
  if (row < 0 || row > 8) return std::nullopt;
  return "Ctrl+" + std::to_string(row + 1);
}

int ClipboardPanelController::rowCount() const {
  // The view's row numbers refer to whichever list is showing, so bounds checks on them must use
  // this count and not the size of one list.
  return static_cast<int>(model_.showingSnippets ? model_.snippetRows.size() : model_.rows.size());
}

PanelRowDisplay ClipboardPanelController::rowDisplay(int row) const {
  PanelRowDisplay out;
  // A row outside the list gets a blank display, so a view that still asks for an old row does no
  // harm.
  if (row < 0 || row >= rowCount()) return out;
  const auto index = static_cast<std::size_t>(row);
  if (model_.showingSnippets) {
    // A blank chip, the name over the body, "{}" for a snippet with fields.
    const auto cell = PanelSnippets::cell(model_, index);
    if (!cell) return out;
    out.title = cell->title;
    out.subtitle = cell->source;
    out.time = cell->time;
    out.hint = cell->hint;
    out.accessibleLabel = cell->accessibleLabel;
    return out;
  }
  const PanelRow& item = model_.rows[index];
  out.itemID = item.id;
  out.title = item.title;
  out.accessibleLabel = item.title;
  out.sourceName = item.sourceName();
  out.sourceBundleID = item.sourceBundleID();
  out.hasThumbnail = item.hasThumbnail;
  out.time = item.time;
  out.pinned = item.pinned;
  // The second line names the source, and says "pinned" for a pinned row.
  std::string second = out.sourceName.value_or(std::string());
  // The separator appears only after a source name: “Editor · pinned” with one, plain “pinned”
  // without.
  if (item.pinned) second += (second.empty() ? "" : " · ") + text("pinned");
  if (!second.empty()) out.subtitle = std::move(second);
  // The signs go into the visible title only. The accessible label was set earlier and keeps the
  // bare title, while accessibleValue says the state in words. A row with a queue state gets no
  // Ctrl hint, even when it is neither pasted nor next.
  if (const auto state = model_.queueState(row)) {
    if (*state == PasteQueueItemState::pasted) {
      out.title = "✓ " + out.title;
      out.alpha = 0.45;
    } else if (*state == PasteQueueItemState::next) {
      out.title = "▸ " + out.title;
    }
  } else {
    out.hint = pasteHint(row);
  }
  return out;
}

std::string ClipboardPanelController::accessibleValue(int row) const {
  if (model_.showingSnippets) {
    // A negative row has to be caught before the cast, which would turn it into a huge index.
    const auto cell = row < 0 ? std::nullopt : PanelSnippets::cell(model_, static_cast<std::size_t>(row));
    return cell ? cell->accessibleValue : std::string();
  }
  if (row < 0 || row >= static_cast<int>(model_.rows.size())) return {};
  const PanelRow& item = model_.rows[static_cast<std::size_t>(row)];
  clip::ClipItemRow dated;
  dated.createdAt = item.createdAt;
  dated.pinned = item.pinned;
  dated.useCount = item.useCount;
  std::string subtitle = ClipboardService::rowSubtitle(dated, now(), ClipboardService::interfaceLocale());
  if (const auto state = model_.queueState(row)) {
    if (*state == PasteQueueItemState::pasted) return text("pasted") + " · " + subtitle;
    if (*state == PasteQueueItemState::next) return text("next to paste") + " · " + subtitle;
  }
  return subtitle;
}

std::vector<std::pair<std::string, PanelCommand>> ClipboardPanelController::rowActions(int row) const {
  if (row < 0 || row >= rowCount()) return {};
  // A snippet offers pasting alone, and its command carries the row index itself.
  if (model_.showingSnippets) {
    return {{PanelSnippets::pasteActionTitle(), PanelSnippets::pasteCommand(static_cast<std::size_t>(row))}};
  }
  return rowActions(model_.showingQueue);
}

// These commands name no row; rowAction selects the row before it runs one. In the queue, -1 moves
// an entry up and 1 moves it down.
std::vector<std::pair<std::string, PanelCommand>> ClipboardPanelController::rowActions(bool queueView) {
  if (queueView) {
    return {{text("Move up"), PanelCommand::moveInQueue(-1)},
            {text("Move down"), PanelCommand::moveInQueue(1)},
            {text("Remove from the queue"), PanelCommand::removeFromQueue()}};
  }
  return {{text("Paste"), PanelCommand::pasteSelected()},
          {text("Paste as plain text"), PanelCommand::pastePlain()},
          {text("Pin or unpin"), PanelCommand::togglePin()},
          {text("Delete"), PanelCommand::deleteSelected()}};
}

}  // namespace morvelt::app
