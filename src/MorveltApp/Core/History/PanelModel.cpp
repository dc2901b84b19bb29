/*
 * Holds the state of the history panel and turns commands, typing and pointer actions into changes
 * of that state plus an effect for the caller to carry out. A command runs through the rules of
 * the view on screen, which may pass it on to the history rules. Rows arrive separately:
 * beginRequest() stamps a request with the generation, and show(), appendPage() and showQueue()
 * drop an answer whose stamp or view is out of date. Selection is a row index shared by the three
 * views, while marks are item ids, so they can be checked against new rows.
 */
#include "MorveltApp/Core/History/PanelModel.h"

#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/usearch.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "Platform/Base/Unicode.h"

namespace morvelt::app {
namespace {

using transform::Snippet;
using Case = PanelCommand::Case;
using Effect = PanelEffect::Case;

// A signed count keeps "count - 1" at -1 for an empty list instead of wrapping round, and matches
// the int used for the selection.
int countOf(const auto& list) noexcept { return static_cast<int>(list.size()); }

bool within(const std::optional<int>& index, int count) noexcept { return index && *index >= 0 && *index < count; }

// The current language's collation; the root one under the C locale, whose POSIX collation
// tells letters apart by case.
const char* collationLocale() {
  // ICU names the C locale with a POSIX suffix, as in "en_US_POSIX"; an empty name opens the root
  // collation instead.
  const char* locale = uloc_getDefault();
  return std::string_view(locale).find("POSIX") == std::string_view::npos ? locale : "";
}

// Containment that ignores case and accents as the current language's collation sees them
// ("cafe" finds "Café"; a letter the language counts as its own, such as the Ukrainian "ї" under
// a Ukrainian locale, stays apart from the letter it is written with).
class LooseContains {
 public:
  // Primary strength compares base letters only, which is what drops case and accents. If the
  // collator cannot be opened it stays null, and each call falls back to the lowercased pattern.
  explicit LooseContains(std::string_view pattern) : pattern_(unicode::toUtf16(pattern)) {
    UErrorCode status = U_ZERO_ERROR;
    collator_.reset(ucol_open(collationLocale(), &status));
    if (U_FAILURE(status)) collator_.reset();
    if (collator_) ucol_setStrength(collator_.get(), UCOL_PRIMARY);
    folded_ = unicode::lowercased(pattern);
  }

  bool operator()(std::string_view text) const {
    if (text.empty()) return false;
    // The fallback ignores case but still tells accents apart, so "cafe" no longer finds "Café".
    if (!collator_) return unicode::lowercased(text).find(folded_) != std::string::npos;
    // The ICU search keeps pointers to the pattern and this text without copying them, so both
    // must outlive it; the text is declared first and is thus destroyed last.
    const std::u16string haystack = unicode::toUtf16(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UStringSearch, decltype(&usearch_close)> search(
        usearch_openFromCollator(pattern_.data(), static_cast<int32_t>(pattern_.size()), haystack.data(),
                                 static_cast<int32_t>(haystack.size()), collator_.get(), nullptr, &status),
        &usearch_close);
    if (U_FAILURE(status) || !search) return unicode::lowercased(text).find(folded_) != std::string::npos;
    const int32_t at = usearch_first(search.get(), &status);
    return U_SUCCESS(status) && at != USEARCH_DONE;
  }

 private:
  std::u16string pattern_;
  std::string folded_;
  std::unique_ptr<UCollator, decltype(&ucol_close)> collator_{nullptr, &ucol_close};
};

}  // namespace

// Every field goes back to its default except the generation, which moves on by one so that an
// answer requested before the reopening is not taken for a current one.
PanelModel PanelModel::reopened() const {
  PanelModel fresh;
  fresh.generation = generation + 1;
  return fresh;
}

// The queue is tested first, but the two flags are not set together: entering either view leaves
// the other.
PanelModel::View PanelModel::view() const noexcept {
  if (showingQueue) return View::queue;
  return showingSnippets ? View::snippets : View::history;
}

// ---- Commands ------------------------------------------------------------------------------

PanelEffect PanelModel::apply(const PanelCommand& command) {
  // The view is noted before the rules run, because they may switch it and both the check below
  // and finish() compare against it.
  const View before = view();
  PanelEffect effect = dispatch(command);
  // A command that left a secondary view without asking for rows (a source cycle that ends on
  // the current source) would leave the queue's rows or an empty snippet table on screen.
  if (view() != before && effect.kind == Effect::nothing) effect = PanelEffect::reload();
  return finish(before, std::move(effect));
}

// A rule set returns nothing to pass a command on. Queue and snippet rules may leave their view
// before doing so, and the history rules then work on the state they left.
PanelEffect PanelModel::dispatch(const PanelCommand& command) {
  if (showingQueue) {
    if (auto effect = queueRules(command)) return *effect;
  }
  if (showingSnippets) {
    if (auto effect = snippetRules(command)) return *effect;
  }
  return historyRules(command);
}

PanelEffect PanelModel::finish(View before, PanelEffect effect) {
  // Moving the generation on makes requests still under way fail isCurrent(), so late rows cannot
  // replace those of the new query, filter or view.
  if (effect.kind == Effect::reload || view() != before) ++generation;
  return effect;
}

std::optional<PanelEffect> PanelModel::queueRules(const PanelCommand& command) {
  // A row's place in this list is its row number and the value is its position in the queue. The
  // list is empty until showQueue() fills it, so moving and removing do nothing before then.
  const int indexed = countOf(queueIndices);
  switch (command.kind) {
    case Case::moveSelection:
    case Case::jump:
    case Case::quickLook:
    case Case::openSettings:
    case Case::showKeyboardHelp:
    case Case::toggleSnippets: return std::nullopt;
    case Case::extendSelection: return PanelEffect::nothing();
    case Case::pasteIndex:
    case Case::pasteSelected:
    case Case::pastePlain:
    case Case::copyWithoutPasting: return PanelEffect::plainCase(Effect::queueHint);
    // The view is left first and the command passed on, so the same key press also changes the
    // filter in the history.
    case Case::cycleTypeFilter:
    case Case::cycleSourceFilter:
      leaveQueue();
      resetSelection();
      return std::nullopt;
    // Entries before queueNext stay where they are, and nothing may move in among them. With
    // positions 0 to 3 and queueNext 2, moving row 2 up would reach position 1 and is ignored,
    // while moving it down selects row 3 and returns a move from 2 to 3. Only the selection
    // changes here; the effect carries the change to the queue.
    case Case::moveInQueue: {
      if (!within(selection, indexed)) return PanelEffect::nothing();
      const int target = *selection + command.step();
      if (target < 0 || target >= indexed) return PanelEffect::nothing();
      const int from = queueIndices[static_cast<std::size_t>(*selection)];
      const int to = queueIndices[static_cast<std::size_t>(target)];
      if (from < queueNext || to < queueNext) return PanelEffect::nothing();
      selection = target;
      return PanelEffect::moveInQueue(from, to);
    }
    case Case::deleteSelected:
    case Case::removeFromQueue:
      if (!within(selection, indexed)) return PanelEffect::nothing();
      // The effect names the queue position, not the row. The selection stays as it is, and
      // showQueue() brings it back into range when the shorter list arrives.
      return PanelEffect::removeFromQueue(queueIndices[static_cast<std::size_t>(*selection)]);
    case Case::escape:
      leaveQueue();
      resetSelection();
      return PanelEffect::reload();
    case Case::transformSelected:
    case Case::inspectSelected:
    case Case::compareMarked:
    case Case::toggleCompareView:
    case Case::togglePin:
    case Case::snippetFromSelected:
    case Case::searchSelected: return PanelEffect::nothing();
  }
  return PanelEffect::nothing();
}

std::optional<PanelEffect> PanelModel::snippetRules(const PanelCommand& command) {
  const int count = countOf(snippetRows);
  switch (command.kind) {
    case Case::moveSelection:
      if (count == 0) {
        selection.reset();
      } else {
        // The clamp stops at the ends instead of wrapping: in five rows, a step of 10 from row 2
        // lands on row 4.
        selection = std::clamp(selection.value_or(0) + command.step(), 0, count - 1);
      }
      return PanelEffect::nothing();
    case Case::extendSelection: return PanelEffect::nothing();
    case Case::jump:
      if (count > 0) selection = command.edge() == PanelCommand::Edge::first ? 0 : count - 1;
      return PanelEffect::nothing();
    case Case::pasteIndex: {
      // The command counts from 1, so 3 means index 2; a number past the last row does nothing and
      // leaves the selection alone.
      const int index = command.step() - 1;
      if (index < 0 || index >= count) return PanelEffect::nothing();
      selection = index;
      return PanelEffect::pasteSnippet(snippetRows[static_cast<std::size_t>(index)].id);
    }
    case Case::cycleTypeFilter:
    case Case::cycleSourceFilter:
      leaveSnippets();
      query.clear();
      selection.reset();
      return std::nullopt;
    case Case::pasteSelected:
    case Case::pastePlain:
      if (const Snippet* snippet = selectedSnippet()) return PanelEffect::pasteSnippet(snippet->id);
      return PanelEffect::nothing();
    case Case::openSettings:
    case Case::showKeyboardHelp: return std::nullopt;
    case Case::escape:
      // Escape works in two stages: with a query it only clears the text and stays among the
      // snippets, and without one it leaves. The test must come before the query is cleared, or
      // the first press would already leave.
      if (query.empty()) leaveSnippets();
      query.clear();
      selection.reset();
      return PanelEffect::reload();
    case Case::toggleSnippets:
      leaveSnippets();
      query.clear();
      selection.reset();
      return PanelEffect::reload();
    case Case::moveInQueue:
    case Case::copyWithoutPasting:
    case Case::transformSelected:
    case Case::inspectSelected:
    case Case::compareMarked:
    case Case::toggleCompareView:
    case Case::deleteSelected:
    case Case::togglePin:
    case Case::quickLook:
    case Case::removeFromQueue:
    case Case::snippetFromSelected:
    case Case::searchSelected: return PanelEffect::nothing();
  }
  return PanelEffect::nothing();
}

// Also serves the commands the queue rules pass on, where rows holds the queue's entries. The row
// pointer points into rows, so it must not be used once enterSnippetView() has cleared them.
PanelEffect PanelModel::historyRules(const PanelCommand& command) {
  const int count = countOf(rows);
  const PanelRow* row = selected();
  const bool isMarked = !marks.empty();
  // Actions meant for a single item answer with this while rows are marked, rather than quietly
  // acting on the selected one. Preview has no such check and shows the selected row.
  const auto refused = PanelEffect::plainCase(Effect::refusedWhileMarked);

  switch (command.kind) {
    case Case::moveSelection:
      clearMarks();
      if (count == 0) {
        selection.reset();
      } else {
        selection = std::clamp(selection.value_or(0) + command.step(), 0, count - 1);
      }
      return PanelEffect::nothing();
    case Case::extendSelection: extendSelection(command.step()); return PanelEffect::nothing();
    case Case::jump:
      if (count > 0) {
        selection = command.edge() == PanelCommand::Edge::first ? 0 : count - 1;
        clearMarks();
      }
      return PanelEffect::nothing();
    case Case::pasteIndex: {
      const int index = command.step() - 1;
      if (index < 0 || index >= count) return PanelEffect::nothing();
      selection = index;
      clearMarks();
      return PanelEffect::paste(rows[static_cast<std::size_t>(index)].id, false);
    }
    case Case::cycleTypeFilter:
      filter = cycled(filter, command.forward());
      resetSelection();
      clearMarks();
      return PanelEffect::reload();
    case Case::cycleSourceFilter: {
      auto next = cycledSource(source, knownSources, command.forward());
      // With no known sources and none chosen, the cycle gives back the same none, and there is
      // nothing to reload.
      if (next == source) return PanelEffect::nothing();
      source = std::move(next);
      resetSelection();
      clearMarks();
      return PanelEffect::reload();
    }
    case Case::moveInQueue: return PanelEffect::nothing();
    case Case::pasteSelected:
      if (isMarked) return refused;
      return row ? PanelEffect::paste(row->id, false) : PanelEffect::nothing();
    case Case::pastePlain:
      if (isMarked) return refused;
      return row ? PanelEffect::paste(row->id, true) : PanelEffect::nothing();
    case Case::copyWithoutPasting:
      if (isMarked) return refused;
      return row ? PanelEffect::copyOnly(row->id) : PanelEffect::nothing();
    case Case::transformSelected: {
      // With marks the command becomes a merge of the text-like items, oldest first, and the rest
      // are counted: three marked items of which one is not text-like give two ids and a skipped
      // count of 1.
      if (isMarked) {
        std::vector<std::string> list;
        int skipped = 0;
        for (const auto& item : markedInCopyOrder()) {
          if (isTextLike(item.kind)) {
            list.push_back(item.id);
          } else {
            ++skipped;
          }
        }
        return PanelEffect::merge(std::move(list), skipped);
      }
      if (!row || !isTextLike(row->kind)) return PanelEffect::nothing();
      return PanelEffect::transform(row->id);
    }
    case Case::inspectSelected:
      if (isMarked) return refused;
      if (!row) return PanelEffect::nothing();
      return isTextLike(row->kind) ? PanelEffect::inspect(row->id)
                                   : PanelEffect::plainCase(Effect::inspectRefusedNotText);
    case Case::compareMarked: {
      const auto ordered = markedInCopyOrder();
      // Needs exactly two marks, both text-like; the older item becomes the first side of the
      // comparison.
      if (ordered.size() == 2 && isTextLike(ordered[0].kind) && isTextLike(ordered[1].kind)) {
        return PanelEffect::compare(ordered[0].id, ordered[1].id);
      }
      return PanelEffect::plainCase(Effect::compareRefused);
    }
    case Case::toggleCompareView: return PanelEffect::nothing();
    case Case::deleteSelected:
      if (isMarked) return refused;
      return row ? PanelEffect::deleteItem(row->id) : PanelEffect::nothing();
    case Case::togglePin:
      if (isMarked) return refused;
      return row ? PanelEffect::togglePin(row->id) : PanelEffect::nothing();
    case Case::quickLook: return row ? PanelEffect::quickLook(row->id) : PanelEffect::nothing();
    case Case::openSettings: return PanelEffect::plainCase(Effect::openSettings);
    case Case::showKeyboardHelp: return PanelEffect::plainCase(Effect::showHelp);
    case Case::escape:
      // Each press undoes one thing: first the marks, then the query, and only with neither left
      // does the panel close.
      if (isMarked) {
        clearMarks();
        return PanelEffect::nothing();
      }
      if (!query.empty()) {
        query.clear();
        resetSelection();
        clearMarks();
        return PanelEffect::reload();
      }
      return PanelEffect::plainCase(Effect::dismiss);
    case Case::removeFromQueue: return PanelEffect::nothing();
    case Case::toggleSnippets: enterSnippetView(); return PanelEffect::reload();
    case Case::snippetFromSelected:
      if (isMarked) return refused;
      if (!row) return PanelEffect::nothing();
      return isTextLike(row->kind) ? PanelEffect::makeSnippet(row->id)
                                   : PanelEffect::plainCase(Effect::snippetRefusedNotText);
    case Case::searchSelected:
      if (isMarked) return refused;
      if (!row) return PanelEffect::nothing();
      if (!isTextLike(row->kind)) return PanelEffect::plainCase(Effect::searchRefusedNotText);
      // Text with any redaction is not handed to the search; the caller gets a refusal it can
      // explain instead.
      return row->redaction == 0 ? PanelEffect::search(row->id) : PanelEffect::plainCase(Effect::searchRefusedBlocked);
  }
  return PanelEffect::nothing();
}

// Typing leaves the queue but not the snippets, where the query filters the library. There rows is
// empty, so the selection resets to none and showSnippets() then picks the first match.
PanelEffect PanelModel::setQuery(const std::string& text) {
  if (text == query) return PanelEffect::nothing();
  const View before = view();
  if (showingQueue) leaveQueue();
  query = text;
  resetSelection();
  clearMarks();
  return finish(before, PanelEffect::reload());
}

PanelEffect PanelModel::selectSource(const std::optional<std::string>& bundleID) {
  // Choosing the current source again still counts in the queue or snippet view, since it leads
  // back to the history. No id means no source filter, and an id that is not among the known
  // sources is ignored.
  if (bundleID == source && !showingQueue && !showingSnippets) return PanelEffect::nothing();
  if (bundleID && std::none_of(knownSources.begin(), knownSources.end(),
                               [&](const KnownSource& known) { return known.bundleID == *bundleID; })) {
    return PanelEffect::nothing();
  }
  const View before = view();
  if (showingQueue) {
    leaveQueue();
    resetSelection();
  }
  if (showingSnippets) {
    leaveSnippets();
    query.clear();
  }
  source = bundleID;
  resetSelection();
  clearMarks();
  return finish(before, PanelEffect::reload());
}

PanelEffect PanelModel::enterQueue() {
  if (showingQueue) return PanelEffect::nothing();
  const View before = view();
  if (showingSnippets) {
    leaveSnippets();
    query.clear();
  }
  showingQueue = true;
  query.clear();
  // With no selection, showQueue() picks the first pending entry; a row number left over from the
  // history would be kept instead.
  selection.reset();
  clearMarks();
  return finish(before, PanelEffect::reload());
}

PanelEffect PanelModel::enterSnippets() {
  if (showingSnippets) return PanelEffect::nothing();
  const View before = view();
  enterSnippetView();
  return finish(before, PanelEffect::reload());
}

PanelEffect PanelModel::toggleSnippets() {
  const View before = view();
  if (showingSnippets) {
    leaveSnippets();
    query.clear();
    selection.reset();
  } else {
    enterSnippetView();
  }
  return finish(before, PanelEffect::reload());
}

// ---- Filling -------------------------------------------------------------------------------

PanelModel::Request PanelModel::beginRequest() {
  // A new request outdates the ones before it, so of several started in a row only the last may
  // fill the panel. The request also copies the query and filters, which later changes to the
  // model do not touch.
  ++generation;
  return Request{generation, view(), query, filter, source};
}

bool PanelModel::isCurrent(const Request& request) const noexcept {
  return request.generation == generation && request.view == view();
}

// Returns false and changes nothing for an outdated answer. The selection keeps its row number,
// not its item, within the new length: row 7 becomes row 4 when five rows arrive.
bool PanelModel::show(std::vector<PanelRow> newRows, const Request& request) {
  if (!isCurrent(request) || request.view != View::history) return false;
  rows = std::move(newRows);
  if (rows.empty()) {
    selection.reset();
    clearMarks();
    return true;
  }
  selection = std::min(countOf(rows) - 1, std::max(selection.value_or(0), 0));
  // Marked items that are no longer among the rows lose their mark.
  if (!marks.empty()) settleMarks(marks);
  return true;
}

// Further pages may use the same request as the first, since filling does not move the generation
// on. Selection and marks stay put because new rows go at the end; an empty list goes through
// show() to get a selection.
bool PanelModel::appendPage(std::vector<PanelRow> more, const Request& request) {
  if (!isCurrent(request) || request.view != View::history) return false;
  if (rows.empty()) return show(std::move(more), request);
  rows.insert(rows.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  return true;
}

bool PanelModel::showQueue(std::vector<PanelRow> newRows, std::vector<int> indices, int next, const Request& request) {
  // Rows and indices are read with the same row number, so lists of different length are refused.
  if (!showingQueue || !isCurrent(request) || newRows.size() != indices.size()) return false;
  rows = std::move(newRows);
  queueIndices = std::move(indices);
  queueNext = next;
  clearMarks();
  const int count = countOf(rows);
  if (count == 0) {
    selection.reset();
  } else if (!selection) {
    // Selects the first entry at or after next: for positions 0, 1, 2 and next 1 that is row 1,
    // and for next 3, with nothing pending, the last row.
    const auto pending = std::find_if(queueIndices.begin(), queueIndices.end(), [&](int p) { return p >= next; });
    selection = pending == queueIndices.end() ? count - 1 : static_cast<int>(pending - queueIndices.begin());
  } else {
    selection = std::min(std::max(*selection, 0), count - 1);
  }
  return true;
}

void PanelModel::queueEnded() {
  if (!showingQueue) return;
  leaveQueue();
  resetSelection();
  // No effect passes through finish() here, so the generation is moved on directly to shut out
  // queue rows still on their way.
  ++generation;
}

void PanelModel::showSnippets(const std::vector<Snippet>& library) {
  if (!showingSnippets) return;
  snippetRows = snippets(library, query);
  if (snippetRows.empty()) {
    selection.reset();
  } else {
    selection = std::min(countOf(snippetRows) - 1, std::max(selection.value_or(0), 0));
  }
}

void PanelModel::setKnownSources(std::vector<KnownSource> sources) {
  knownSources = std::move(sources);
  // A chosen source that is gone from the list is dropped, and the next request then carries no
  // source.
  if (source && std::none_of(knownSources.begin(), knownSources.end(),
                             [&](const KnownSource& known) { return known.bundleID == *source; })) {
    source.reset();
  }
}

// ---- Pointer and table actions -------------------------------------------------------------

void PanelModel::select(int index) {
  if (showingSnippets) {
    if (index >= 0 && index < countOf(snippetRows)) selection = index;
    return;
  }
  if (index < 0 || index >= countOf(rows)) return;
  selection = index;
  clearMarks();
}

bool PanelModel::select(const std::string& itemID) {
  const auto row = rowOf(itemID);
  if (!row) return false;
  selection = *row;
  clearMarks();
  return true;
}

void PanelModel::toggleMark(int index) {
  if (showingQueue || index < 0 || index >= countOf(rows)) return;
  // Works on a copy, since settleMarks() decides what is kept. The first mark takes the selected
  // row along: with row 0 selected, a click on row 2 marks both. A second click on row 2 leaves
  // one mark, which turns back into a plain selection of row 0.
  std::set<std::string> working = marks;
  if (working.empty()) {
    if (const PanelRow* row = selected()) working.insert(row->id);
  }
  const std::string& clicked = rows[static_cast<std::size_t>(index)].id;
  if (working.erase(clicked) == 0) {
    working.insert(clicked);
    selection = index;
  }
  // A range extended after this click starts from the selection, not from an older anchor.
  markAnchor.reset();
  settleMarks(working);
}

void PanelModel::extendSelection(int step) {
  const int count = countOf(rows);
  if (showingQueue || count == 0 || !within(selection, count)) return;
  std::optional<int> anchorRow = markAnchor ? rowOf(*markAnchor) : std::nullopt;
  // The first step fixes the anchor and remembers the marks made earlier. Each later step rebuilds
  // the range on top of those, which is what lets it shrink: from row 3, two steps down mark 3 to
  // 5, and one step up leaves 3 and 4. An anchor whose item has gone is set anew.
  if (!anchorRow) {
    markAnchor = rows[static_cast<std::size_t>(*selection)].id;
    marksBeforeRange = marks;
    anchorRow = selection;
  }
  const int target = std::clamp(*selection + step, 0, count - 1);
  std::set<std::string> proposed = marksBeforeRange;
  for (int i = std::min(*anchorRow, target); i <= std::max(*anchorRow, target); ++i) {
    proposed.insert(rows[static_cast<std::size_t>(i)].id);
  }
  // Must be set before the marks are settled, because settleMarks() moves a selection that is not
  // on a marked row.
  selection = target;
  settleMarks(proposed);
}

// Keeps the rule that marks are either empty or at least two items present in rows, with the
// selection on one of them.
void PanelModel::settleMarks(const std::set<std::string>& proposed) {
  // Filled completely before marks is touched, since show() passes marks itself as the proposal.
  std::set<std::string> kept;
  for (const auto& id : proposed) {
    if (rowOf(id)) kept.insert(id);
  }
  if (kept.size() < 2) {
    if (kept.size() == 1) selection = rowOf(*kept.begin());
    clearMarks();
    return;
  }
  marks = std::move(kept);
  if (markAnchor && !rowOf(*markAnchor)) markAnchor.reset();
  const int count = countOf(rows);
  if (within(selection, count) && marks.count(rows[static_cast<std::size_t>(*selection)].id) != 0) return;
  const int from = selection.value_or(0);
  std::optional<int> nearest;
  for (int i = 0; i < count; ++i) {
    if (marks.count(rows[static_cast<std::size_t>(i)].id) == 0) continue;
    // The strict comparison lets the upper row win a tie: from row 3, marks on rows 1 and 5 are
    // equally far and row 1 is chosen.
    if (!nearest || std::abs(i - from) < std::abs(*nearest - from)) nearest = i;
  }
  selection = nearest;
}

// ---- Helpers -------------------------------------------------------------------------------

void PanelModel::clearMarks() {
  marks.clear();
  markAnchor.reset();
  marksBeforeRange.clear();
}

// Looks at rows only, so it gives no selection among the snippets, where rows was emptied on
// entry.
void PanelModel::resetSelection() {
  if (rows.empty()) {
    selection.reset();
  } else {
    selection = 0;
  }
}

// Leaves rows and selection alone; callers reset the selection, and the queue's rows stay until
// new ones are shown.
void PanelModel::leaveQueue() {
  showingQueue = false;
  queueIndices.clear();
  queueNext = 0;
}

void PanelModel::leaveSnippets() {
  showingSnippets = false;
  snippetRows.clear();
}

void PanelModel::enterSnippetView() {
  if (showingQueue) leaveQueue();
  showingSnippets = true;
  query.clear();
  // The history rows go as well, so no item id or row from them can be selected or marked while
  // snippets show.
  rows.clear();
  selection.reset();
  clearMarks();
}

std::optional<int> PanelModel::rowOf(const std::string& itemID) const noexcept {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].id == itemID) return static_cast<int>(i);
  }
  return std::nullopt;
}

// ---- Questions -----------------------------------------------------------------------------

const PanelRow* PanelModel::selected() const noexcept {
  // The pointer is valid only until rows changes; a missing or out-of-range selection gives null.
  if (!within(selection, countOf(rows))) return nullptr;
  return &rows[static_cast<std::size_t>(*selection)];
}

const Snippet* PanelModel::selectedSnippet() const noexcept {
  if (!showingSnippets || !within(selection, countOf(snippetRows))) return nullptr;
  return &snippetRows[static_cast<std::size_t>(*selection)];
}

// Walks the rows rather than the set, so the result is in screen order and not sorted by id.
std::vector<int> PanelModel::marked() const {
  std::vector<int> out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (marks.count(rows[i].id) != 0) out.push_back(static_cast<int>(i));
  }
  return out;
}

std::vector<std::string> PanelModel::markedIDs() const {
  std::vector<std::string> out;
  for (const int i : marked()) out.push_back(rows[static_cast<std::size_t>(i)].id);
  return out;
}

std::vector<PanelRow> PanelModel::markedInCopyOrder() const {
  std::vector<int> order = marked();
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const auto ta = rows[static_cast<std::size_t>(a)].createdAt;
    const auto tb = rows[static_cast<std::size_t>(b)].createdAt;
    if (ta != tb) return ta < tb;
    // With equal times the lower row counts as older, so rows 2 and 5 from the same moment come
    // out as 5, then 2.
    return a > b;
  });
  std::vector<PanelRow> out;
  out.reserve(order.size());
  for (const int i : order) out.push_back(rows[static_cast<std::size_t>(i)]);
  return out;
}

std::optional<PasteQueueItemState> PanelModel::queueState(int row) const noexcept {
  if (!showingQueue || row < 0 || row >= countOf(queueIndices)) return std::nullopt;
  return pasteQueueItemState(queueIndices[static_cast<std::size_t>(row)], queueNext);
}

bool PanelModel::isSearchable(const PanelRow& row) noexcept { return isTextLike(row.kind) && row.redaction == 0; }
bool PanelModel::isSearchable(const clip::ClipItemRow& row) noexcept {
  return isTextLike(row.kind) && row.redaction == 0;
}

std::vector<Snippet> PanelModel::snippets(const std::vector<Snippet>& library, const std::string& query) {
  const std::string_view needle = unicode::trimmed(query);
  // A query with nothing left after trimming keeps the whole library, in its own order.
  if (needle.empty()) return library;
  const LooseContains contains(needle);
  std::vector<Snippet> out;
  for (const auto& snippet : library) {
    if (contains(snippet.displayName()) || contains(snippet.body)) out.push_back(snippet);
  }
  return out;
}

std::optional<std::string> PanelModel::cycledSource(const std::optional<std::string>& current,
                                                    const std::vector<KnownSource>& known, bool forward) {
  if (known.empty()) return std::nullopt;
  std::vector<std::optional<std::string>> options;
  for (const auto& k : known) options.emplace_back(k.bundleID);
  // "No source" is a stop of its own after the last one. With sources A and B, forward from none
  // gives (2 + 1) % 3 = 0, which is A, and back from A gives (0 + 3 - 1) % 3 = 2, which is none.
  // Adding count keeps the backward step from going negative.
  options.emplace_back(std::nullopt);
  const int count = countOf(options);
  const auto found = std::find(options.begin(), options.end(), current);
  const int position = found == options.end() ? 0 : static_cast<int>(found - options.begin());
  const int next = forward ? (position + 1) % count : (position + count - 1) % count;
  return options[static_cast<std::size_t>(next)];
}

}  // namespace morvelt::app
