/*
 * Checks PanelModel as a state machine: apply takes a command, changes the selection, marks,
 * filters or view, and returns a PanelEffect that tells the caller what to do. Rows arrive through
 * show, showQueue and showSnippets; the first two also take a request from beginRequest, so that
 * an outdated answer can be refused. Small builders prepare the history, queue and snippet views,
 * and runTable checks one command per table row against the expected effect and state. The later
 * tests run several steps on one model, where the order of calls matters.
 */
#include <gtest/gtest.h>

#include <functional>

#include "MorveltApp/Core/History/PanelModel.h"
#include "MorveltApp/Core/UkrainianMessages.h"

using namespace morvelt;
using namespace morvelt::app;
using clip::ClipKind;
using transform::Snippet;
using C = PanelCommand;
using E = PanelEffect;
using View = PanelModel::View;

namespace {

// The defaults give a plain text row that is not blocked. A redaction other than 0 is what makes a
// text row refuse a search, as row d does with 1.
PanelRow item(std::string id, ClipKind kind = ClipKind::text, std::int64_t createdAt = 0, std::int64_t redaction = 0) {
  PanelRow row;
  row.id = std::move(id);
  row.kind = kind;
  row.createdAt = createdAt;
  row.redaction = redaction;
  return row;
}

// The history as the store gives it, newest first: a, b text; c an image; d a blocked text;
// e a file.
std::vector<PanelRow> fiveRows() {
  // The times fall by ten per row, so copy order is the exact reverse of the display order. Row b
  // is html, which counts as text in the merge, compare and search cases.
  return {item("a", ClipKind::text, 50), item("b", ClipKind::html, 40), item("c", ClipKind::image, 30),
          item("d", ClipKind::text, 20, 1), item("e", ClipKind::fileURL, 10)};
}

// Each id gets a time one lower than the id before it (1000, 999, 998 and so on), which keeps the
// rows newest first with no equal times.
std::vector<PanelRow> rowsWithIDs(std::initializer_list<const char*> ids) {
  std::vector<PanelRow> rows;
  std::int64_t time = 1000;
  for (const char* id : ids) rows.push_back(item(id, ClipKind::text, time--));
  return rows;
}

// Builds the starting state of most history tests. The selection and marks are assigned after
// show, because show settles both by its own rules; set directly, they can hold any starting
// state, including no selection at all.
PanelModel history(std::optional<int> selection = 0, std::set<std::string> marks = {}) {
  PanelModel m;
  EXPECT_TRUE(m.show(fiveRows(), m.beginRequest()));
  m.selection = selection;
  m.marks = std::move(marks);
  return m;
}

// A model that has never received rows: its selection is unset, and the commands run on it must
// leave it so.
PanelModel emptyHistory() { return PanelModel{}; }

// The parsed id is dereferenced at once, so uuid has to be a well-formed literal.
Snippet snippet(const char* uuid, std::string name, std::string body) {
  return Snippet{*Uuid::parse(uuid), std::move(name), std::move(body)};
}

// The three snippets differ in what a filter can find: a plain name, an accented name, and an
// empty name with a two-line Cyrillic body that only a body search can match.
const Snippet s1 = snippet("00000000-0000-4000-8000-000000000001", "Greeting", "Hello there");
const Snippet s2 = snippet("00000000-0000-4000-8000-000000000002", "Café order", "Two flat whites");
const Snippet s3 = snippet("00000000-0000-4000-8000-000000000003", "", "Ключ до їжака\nдругий рядок");

// The order matters. enterSnippets clears the query, so the query is set after it, and
// showSnippets filters by the query it finds, so it comes last. With "caf" only s2 is left, at
// index 0.
PanelModel snippetView(std::string query = "") {
  PanelModel m = history();
  m.enterSnippets();
  m.query = std::move(query);
  m.showSnippets({s1, s2, s3});
  return m;
}

// Queue view over the entries at positions 0, 2 and 3 of a queue whose next position is 2:
// a is pasted, b is next, c waits. The first pending row (b) is selected.
PanelModel queueView() {
  PanelModel m = history();
  // The queue view has to be entered first, since showQueue refuses rows in any other view.
  m.enterQueue();
  // The second list runs parallel to the rows and holds queue positions, and the 2 after it is
  // also a position, not a row index. Row 1 (b) therefore has position 2, which makes it the next
  // one to paste.
  EXPECT_TRUE(m.showQueue({item("a"), item("b"), item("c", ClipKind::image)}, {0, 2, 3}, 2, m.beginRequest()));
  return m;
}

// The state expected after a command. The view defaults to the history, so a table row names a
// view only when the command should end in another one.
struct Expect {
  std::optional<int> selection;
  std::vector<std::string> marked;  // markedIDs after the command
  View view = View::history;
};

// The start is a function and not a model, so each row runs on a fresh model and no row depends on
// the one before it.
struct Row {
  const char* name;
  std::function<PanelModel()> start;
  PanelCommand command;
  PanelEffect effect;
  Expect after;
};

// Runs each row on its own model: the effect is checked first, then the state that apply left
// behind. The checks are non-fatal, so one run reports the failures of the whole table.
void runTable(const std::vector<Row>& table) {
  for (const Row& row : table) {
    // Adds the row name and the command to each failure below, which would otherwise point only at
    // these shared lines.
    SCOPED_TRACE(std::string(row.name) + ": " + ::testing::PrintToString(row.command));
    PanelModel m = row.start();
    EXPECT_EQ(m.apply(row.command), row.effect);
    EXPECT_EQ(m.selection, row.after.selection);
    EXPECT_EQ(m.markedIDs(), row.after.marked);
    // Compared as numbers, so a failure prints a readable value for the enum.
    EXPECT_EQ(static_cast<int>(m.view()), static_cast<int>(row.after.view));
  }
}

const std::set<std::string> ab{"a", "b"};

}  // namespace

// Every command under the history-view rules.
TEST(PanelModelCommands, HistoryView) {
  // Returns a builder that remembers the selection; the model itself is made only when runTable
  // calls it.
  const auto sel = [](std::optional<int> s) { return [s] { return history(s); }; };
  const std::optional<int> unset;
  // The selection sits on b, which is one of the marked rows, as it would after marking by click
  // or by range.
  const auto marked = [] { return history(1, ab); };
  // The answer of commands that work on a single row while several are marked: paste, copy,
  // inspect, delete, pin, snippet and search. Paste by number and preview name their row clearly
  // and go ahead, while transform and compare use the marks.
  const auto refused = E::plainCase(E::Case::refusedWhileMarked);
  const std::vector<std::string> none;
  // This is row order, as markedIDs gives it. The merge and compare effects use copy order, so the
  // same two marks appear there as b, a.
  const std::vector<std::string> abMarked{"a", "b"};
  // Numbers given to pasteIndex start at 1: pasteIndex(3) pastes c and selects index 2, while
  // pasteIndex(9) with five rows changes nothing. Commands that hand work to the caller, such as
  // delete, leave the selection where it is; only new rows can change it later. A type filter asks
  // for a reload and goes back to row 0, since the old index means nothing in another list.
  const std::vector<Row> table = {
      {"down one", sel(0), C::moveSelection(1), E::nothing(), {1, none}},
      {"up past the top stops at 0", sel(2), C::moveSelection(-10), E::nothing(), {0, none}},
      {"down past the end stops at the last row",
       sel(3),
       C::moveSelection(PanelCommand::pageStep),
       E::nothing(),
       {4, none}},
      {"no selection counts from 0", sel(unset), C::moveSelection(1), E::nothing(), {1, none}},
      {"moving clears the marks", marked, C::moveSelection(1), E::nothing(), {2, none}},
      {"no rows", emptyHistory, C::moveSelection(1), E::nothing(), {std::nullopt, none}},
      {"range marking", sel(0), C::extendSelection(1), E::nothing(), {1, abMarked}},
      {"jump to the end", marked, C::jump(C::Edge::last), E::nothing(), {4, none}},
      {"jump to the start", sel(3), C::jump(C::Edge::first), E::nothing(), {0, none}},
      {"jump without rows", emptyHistory, C::jump(C::Edge::last), E::nothing(), {std::nullopt, none}},
      {"paste by number, marks do not refuse it", marked, C::pasteIndex(3), E::paste("c", false), {2, none}},
      {"paste by number past the rows", sel(0), C::pasteIndex(9), E::nothing(), {0, none}},
      {"type filter", marked, C::cycleTypeFilter(true), E::reload(), {0, none}},
      {"source cycle without known sources", sel(2), C::cycleSourceFilter(true), E::nothing(), {2, none}},
      {"queue move outside the queue", sel(1), C::moveInQueue(1), E::nothing(), {1, none}},
      {"paste", sel(1), C::pasteSelected(), E::paste("b", false), {1, none}},
      {"paste while marked", marked, C::pasteSelected(), refused, {1, abMarked}},
      {"paste without a selection", sel(unset), C::pasteSelected(), E::nothing(), {unset, none}},
      {"paste plain", sel(1), C::pastePlain(), E::paste("b", true), {1, none}},
      {"paste plain while marked", marked, C::pastePlain(), refused, {1, abMarked}},
      {"copy", sel(2), C::copyWithoutPasting(), E::copyOnly("c"), {2, none}},
      {"copy while marked", marked, C::copyWithoutPasting(), refused, {1, abMarked}},
      {"transform a text", sel(0), C::transformSelected(), E::transform("a"), {0, none}},
      {"transform an image", sel(2), C::transformSelected(), E::nothing(), {2, none}},
      {"transform marked rows merges them oldest first",
       marked,
       C::transformSelected(),
       E::merge({"b", "a"}, 0),
       {1, abMarked}},
      {"inspect a text", sel(1), C::inspectSelected(), E::inspect("b"), {1, none}},
      {"inspect an image", sel(2), C::inspectSelected(), E::plainCase(E::Case::inspectRefusedNotText), {2, none}},
      {"inspect while marked", marked, C::inspectSelected(), refused, {1, abMarked}},
      {"compare two marked texts, older first", marked, C::compareMarked(), E::compare("b", "a"), {1, abMarked}},
      {"compare without marks", sel(0), C::compareMarked(), E::plainCase(E::Case::compareRefused), {0, none}},
      {"compare a text with an image",
       [] {
         // The number of marks is right here, but c is an image, so the refusal comes from the
         // kind.
         return history(1, {"b", "c"});
       },
       C::compareMarked(),
       E::plainCase(E::Case::compareRefused),
       {1, {"b", "c"}}},
      {"compare three marks",
       [] {
         // These three rows are text, so the refusal comes from the count alone.
         return history(1, {"a", "b", "d"});
       },
       C::compareMarked(),
       E::plainCase(E::Case::compareRefused),
       {1, {"a", "b", "d"}}},
      {"comparison view toggle", sel(0), C::toggleCompareView(), E::nothing(), {0, none}},
      {"delete", sel(4), C::deleteSelected(), E::deleteItem("e"), {4, none}},
      {"delete while marked", marked, C::deleteSelected(), refused, {1, abMarked}},
      {"pin", sel(3), C::togglePin(), E::togglePin("d"), {3, none}},
      {"pin while marked", marked, C::togglePin(), refused, {1, abMarked}},
      {"preview while marked shows the selected row", marked, C::quickLook(), E::quickLook("b"), {1, abMarked}},
      {"preview without a selection", sel(unset), C::quickLook(), E::nothing(), {unset, none}},
      {"settings", marked, C::openSettings(), E::plainCase(E::Case::openSettings), {1, abMarked}},
      {"help", sel(0), C::showKeyboardHelp(), E::plainCase(E::Case::showHelp), {0, none}},
      {"escape with marks clears them", marked, C::escape(), E::nothing(), {1, none}},
      {"escape with nothing to clear closes", sel(0), C::escape(), E::plainCase(E::Case::dismiss), {0, none}},
      {"queue removal outside the queue", sel(0), C::removeFromQueue(), E::nothing(), {0, none}},
      {"snippets", marked, C::toggleSnippets(), E::reload(), {std::nullopt, none, View::snippets}},
      {"snippet from a text", sel(0), C::snippetFromSelected(), E::makeSnippet("a"), {0, none}},
      {"snippet from a file",
       sel(4),
       C::snippetFromSelected(),
       E::plainCase(E::Case::snippetRefusedNotText),
       {4, none}},
      {"snippet while marked", marked, C::snippetFromSelected(), refused, {1, abMarked}},
      {"search a text", sel(1), C::searchSelected(), E::search("b"), {1, none}},
      {"search a blocked text", sel(3), C::searchSelected(), E::plainCase(E::Case::searchRefusedBlocked), {3, none}},
      {"search an image", sel(2), C::searchSelected(), E::plainCase(E::Case::searchRefusedNotText), {2, none}},
      {"search while marked",
       [] {
         // The selected row c is an image, which alone would give searchRefusedNotText. Getting
         // the marks refusal shows that marks are checked before the kind.
         return history(2, {"c", "d"});
       },
       C::searchSelected(),
       refused,
       {2, {"c", "d"}}},
  };
  runTable(table);
}

// Every command in the queue view: a is pasted (position 0), b next (2), c waiting (3).
TEST(PanelModelCommands, QueueView) {
  const std::optional<int> unset;
  // Sets the selection directly, without limiting it. The row that starts at 7 uses this to check
  // that a selection past the three rows counts as no entry.
  const auto at = [](std::optional<int> s) {
    return [s] {
      PanelModel m = queueView();
      m.selection = s;
      return m;
    };
  };
  // Paste and copy commands only return this hint in the queue view; the view and the selection
  // stay as they were.
  const auto hint = E::plainCase(E::Case::queueHint);
  const std::vector<std::string> none;
  const View q = View::queue;
  // The queue effects carry positions, not row indexes. Moving row 1 down gives moveInQueue(2, 3)
  // and the selection follows to row 2; deleting row 1 gives removeFromQueue(2). Row 0 is already
  // pasted, so it cannot move and nothing can move above it. Leaving for the history selects row
  // 0, whereas leaving for the snippets clears the selection.
  const std::vector<Row> table = {
      {"selection moves on the queue rows", at(1), C::moveSelection(1), E::nothing(), {2, none, q}},
      {"jump", at(1), C::jump(C::Edge::first), E::nothing(), {0, none, q}},
      {"preview of the entry", at(1), C::quickLook(), E::quickLook("b"), {1, none, q}},
      {"settings", at(1), C::openSettings(), E::plainCase(E::Case::openSettings), {1, none, q}},
      {"help", at(1), C::showKeyboardHelp(), E::plainCase(E::Case::showHelp), {1, none, q}},
      {"snippets leave the queue", at(1), C::toggleSnippets(), E::reload(), {std::nullopt, none, View::snippets}},
      {"no marks in the queue", at(1), C::extendSelection(1), E::nothing(), {1, none, q}},
      {"paste by number", at(1), C::pasteIndex(1), hint, {1, none, q}},
      {"paste", at(1), C::pasteSelected(), hint, {1, none, q}},
      {"paste plain", at(1), C::pastePlain(), hint, {1, none, q}},
      {"copy", at(1), C::copyWithoutPasting(), hint, {1, none, q}},
      {"type filter leaves the queue", at(2), C::cycleTypeFilter(false), E::reload(), {0, none}},
      {"source cycle leaves the queue and reloads", at(2), C::cycleSourceFilter(true), E::reload(), {0, none}},
      {"move the next entry down", at(1), C::moveInQueue(1), E::moveInQueue(2, 3), {2, none, q}},
      {"move the waiting entry up", at(2), C::moveInQueue(-1), E::moveInQueue(3, 2), {1, none, q}},
      {"not above a pasted entry", at(1), C::moveInQueue(-1), E::nothing(), {1, none, q}},
      {"not past the last row", at(2), C::moveInQueue(1), E::nothing(), {2, none, q}},
      {"a pasted entry does not move", at(0), C::moveInQueue(1), E::nothing(), {0, none, q}},
      {"no selection", at(unset), C::moveInQueue(1), E::nothing(), {unset, none, q}},
      {"delete removes the entry", at(1), C::deleteSelected(), E::removeFromQueue(2), {1, none, q}},
      {"remove", at(2), C::removeFromQueue(), E::removeFromQueue(3), {2, none, q}},
      {"remove without a selection", at(7), C::removeFromQueue(), E::nothing(), {7, none, q}},
      {"escape returns to the history", at(2), C::escape(), E::reload(), {0, none}},
      {"transform", at(1), C::transformSelected(), E::nothing(), {1, none, q}},
      {"inspect", at(1), C::inspectSelected(), E::nothing(), {1, none, q}},
      {"compare", at(1), C::compareMarked(), E::nothing(), {1, none, q}},
      {"comparison view", at(1), C::toggleCompareView(), E::nothing(), {1, none, q}},
      {"pin", at(1), C::togglePin(), E::nothing(), {1, none, q}},
      {"snippet", at(1), C::snippetFromSelected(), E::nothing(), {1, none, q}},
      {"search", at(1), C::searchSelected(), E::nothing(), {1, none, q}},
  };
  runTable(table);
}

// Every command in the snippet view, whose selection indexes the snippets.
TEST(PanelModelCommands, SnippetView) {
  const std::optional<int> unset;
  // The selection is assigned after the snippets are shown, because it indexes the filtered list
  // and not the whole library.
  const auto at = [](std::optional<int> s, std::string query = "") {
    return [s, query] {
      PanelModel m = snippetView(query);
      m.selection = s;
      return m;
    };
  };
  const std::vector<std::string> none;
  const View sn = View::snippets;
  // Both paste commands give the same effect here, and paste by number counts from 1, so 2 pastes
  // s2 and selects index 1. Escape first clears a query and stays in the view, while the toggle
  // leaves at once even with a query set. Each way out, and clearing the query, unsets the
  // selection until new rows are shown.
  const std::vector<Row> table = {
      {"down", at(0), C::moveSelection(1), E::nothing(), {1, none, sn}},
      {"up stops at the first", at(1), C::moveSelection(-5), E::nothing(), {0, none, sn}},
      {"no range marking", at(0), C::extendSelection(1), E::nothing(), {0, none, sn}},
      {"jump", at(0), C::jump(C::Edge::last), E::nothing(), {2, none, sn}},
      {"paste by number", at(0), C::pasteIndex(2), E::pasteSnippet(s2.id), {1, none, sn}},
      {"paste by number past the snippets", at(0), C::pasteIndex(4), E::nothing(), {0, none, sn}},
      {"type filter leaves the snippets", at(1), C::cycleTypeFilter(true), E::reload(), {std::nullopt, none}},
      {"source cycle leaves the snippets and reloads",
       at(1),
       C::cycleSourceFilter(true),
       E::reload(),
       {std::nullopt, none}},
      {"paste", at(2), C::pasteSelected(), E::pasteSnippet(s3.id), {2, none, sn}},
      {"paste plain", at(0), C::pastePlain(), E::pasteSnippet(s1.id), {0, none, sn}},
      {"paste without a selection", at(unset), C::pasteSelected(), E::nothing(), {unset, none, sn}},
      {"settings", at(0), C::openSettings(), E::plainCase(E::Case::openSettings), {0, none, sn}},
      {"help", at(0), C::showKeyboardHelp(), E::plainCase(E::Case::showHelp), {0, none, sn}},
      {"escape clears the query first", at(0, "caf"), C::escape(), E::reload(), {std::nullopt, none, sn}},
      {"escape with no query leaves", at(0), C::escape(), E::reload(), {std::nullopt, none}},
      {"toggle leaves", at(0, "caf"), C::toggleSnippets(), E::reload(), {std::nullopt, none}},
      {"queue move", at(0), C::moveInQueue(1), E::nothing(), {0, none, sn}},
      {"copy", at(0), C::copyWithoutPasting(), E::nothing(), {0, none, sn}},
      {"transform", at(0), C::transformSelected(), E::nothing(), {0, none, sn}},
      {"inspect", at(0), C::inspectSelected(), E::nothing(), {0, none, sn}},
      {"compare", at(0), C::compareMarked(), E::nothing(), {0, none, sn}},
      {"comparison view", at(0), C::toggleCompareView(), E::nothing(), {0, none, sn}},
      {"delete", at(0), C::deleteSelected(), E::nothing(), {0, none, sn}},
      {"pin", at(0), C::togglePin(), E::nothing(), {0, none, sn}},
      {"preview", at(0), C::quickLook(), E::nothing(), {0, none, sn}},
      {"queue removal", at(0), C::removeFromQueue(), E::nothing(), {0, none, sn}},
      {"snippet from", at(0), C::snippetFromSelected(), E::nothing(), {0, none, sn}},
      {"search", at(0), C::searchSelected(), E::nothing(), {0, none, sn}},
  };
  runTable(table);
}

// One press of Escape undoes one thing: first the marks, then the query, and only then does the
// panel close. Clearing the marks leaves the query alone and needs no reload, since the rows still
// match it.
TEST(PanelModelCommands, EscapeLadder) {
  PanelModel m = history(1, ab);
  m.query = "x";
  EXPECT_EQ(m.apply(C::escape()), E::nothing());
  EXPECT_TRUE(m.marks.empty());
  EXPECT_EQ(m.query, "x");
  EXPECT_EQ(m.apply(C::escape()), E::reload());
  EXPECT_EQ(m.query, "");
  // Clearing the query changes the list, so the selection goes from row 1 back to the first row.
  EXPECT_EQ(m.selection, 0);
  EXPECT_EQ(m.apply(C::escape()), E::plainCase(E::Case::dismiss));
}

TEST(PanelModelCommands, FiltersAndSourceCycle) {
  PanelModel m = history(3);
  // The cycle starts from all, the default, and the fourth step wraps round to it again.
  for (const auto expected :
       {PanelTypeFilter::text, PanelTypeFilter::image, PanelTypeFilter::files, PanelTypeFilter::all}) {
    EXPECT_EQ(m.apply(C::cycleTypeFilter(true)), E::reload());
    EXPECT_EQ(m.filter, expected);
  }
  // Backwards from all wraps to the last filter.
  EXPECT_EQ(m.apply(C::cycleTypeFilter(false)), E::reload());
  EXPECT_EQ(m.filter, PanelTypeFilter::files);

  // With a filter set but no known sources left, a cycle removes the filter.
  m.source = "org.gnome.TextEditor";
  EXPECT_EQ(m.apply(C::cycleSourceFilter(true)), E::reload());
  EXPECT_EQ(m.source, std::nullopt);

  // "No filter" is a stop of its own in the cycle: with two sources, going forward gives a.app,
  // b.app, none, and going back from none gives b.app.
  m.knownSources = {{"a.app", "A"}, {"b.app", "B"}};
  // Works on the same m each time, so the order of the calls below is part of the test.
  const auto cycle = [&](bool forward) {
    EXPECT_EQ(m.apply(C::cycleSourceFilter(forward)), E::reload());
    return m.source;
  };
  EXPECT_EQ(cycle(true), "a.app");
  EXPECT_EQ(cycle(true), "b.app");
  EXPECT_EQ(cycle(true), std::nullopt);
  EXPECT_EQ(cycle(false), "b.app");
  // A current source that is not in the list does not start the cycle again: a forward step gives
  // b.app, the same as a step from a.app.
  EXPECT_EQ(PanelModel::cycledSource("gone.app", m.knownSources, true), "b.app");
}

// Goes through marking by click on one model, so each step starts from the marks and selection of
// the step before. The rule kept throughout is that a single row is never left marked: it is
// either one of several marks or just the selection.
TEST(PanelModelMarks, CommandClicks) {
  PanelModel m = history(1);
  m.toggleMark(1);  // the selected row alone: nothing changes
  EXPECT_TRUE(m.marks.empty());
  EXPECT_EQ(m.selection, 1);

  m.toggleMark(3);  // marks both, selects the clicked one
  EXPECT_EQ(m.markedIDs(), (std::vector<std::string>{"b", "d"}));
  EXPECT_EQ(m.selection, 3);

  m.toggleMark(4);
  // marked() gives row indexes in display order, while markedIDs() gives the ids of the same rows.
  EXPECT_EQ(m.marked(), (std::vector<int>{1, 3, 4}));
  m.toggleMark(4);  // unmarking the selected row moves the selection to the nearest mark
  // Rows 1 and 3 are still marked. From row 4, row 3 is one step away and row 1 is three, so 3 is
  // selected.
  EXPECT_EQ(m.selection, 3);

  m.toggleMark(1);  // one mark left: it becomes the plain selection
  EXPECT_TRUE(m.marks.empty());
  EXPECT_EQ(m.selection, 3);

  // Index 9 is past the five rows and is ignored.
  m.toggleMark(9);
  EXPECT_TRUE(m.marks.empty());
  // The queue view has no marks, so a click that would mark a row there changes nothing.
  PanelModel q = queueView();
  q.toggleMark(0);
  EXPECT_TRUE(q.marks.empty());
}

TEST(PanelModelMarks, ShiftRanges) {
  PanelModel m;
  // Seven rows leave room to extend on both sides of row 3 before a limit is reached.
  ASSERT_TRUE(m.show(rowsWithIDs({"r0", "r1", "r2", "r3", "r4", "r5", "r6"}), m.beginRequest()));
  m.selection = 3;
  // The range starts at the selected row r3 and ends at the new selection 4, so both rows are
  // marked.
  m.apply(C::extendSelection(1));
  EXPECT_EQ(m.marked(), (std::vector<int>{3, 4}));
  EXPECT_EQ(m.selection, 4);
  m.apply(C::extendSelection(-1));  // back to one row: no marks, no anchor
  EXPECT_TRUE(m.marks.empty());
  EXPECT_EQ(m.markAnchor, std::nullopt);
  EXPECT_EQ(m.selection, 3);
  m.apply(C::extendSelection(-2));  // a new range at the selection
  EXPECT_EQ(m.marked(), (std::vector<int>{1, 2, 3}));
  // The anchor stays at r3, where the range began, while the selection moves on to row 1. It is
  // kept as a row id, not as an index.
  EXPECT_EQ(m.markAnchor, "r3");

  // A Ctrl-click, then a shift-arrow: the range starts at the clicked row and adds to the marks.
  m.selection = 1;
  // The marks, the anchor and the marks saved before a range are reset together. If one of them
  // were left over, it could add rows of the earlier range to the next one.
  m.marks.clear();
  m.markAnchor.reset();
  m.marksBeforeRange.clear();
  m.toggleMark(5);
  EXPECT_EQ(m.marked(), (std::vector<int>{1, 5}));
  // The click made row 5 the anchor, so the range covers 5 and 6, and row 1 stays marked from
  // before.
  m.apply(C::extendSelection(1));
  EXPECT_EQ(m.marked(), (std::vector<int>{1, 5, 6}));
  EXPECT_EQ(m.selection, 6);
  // Five rows down from 6 would be row 11; the move stops at 6.
  m.apply(C::extendSelection(5));  // limited to the last row
  EXPECT_EQ(m.selection, 6);

  // With no rows there is nothing to anchor a range to, so the command must do nothing.
  PanelModel none;
  none.apply(C::extendSelection(1));
  EXPECT_TRUE(none.marks.empty());
}

TEST(PanelModelMarks, CopyOrderAndMerge) {
  PanelModel m;
  // The image sits between the texts to show that it is left out of a merge, and the last two rows
  // share the time 10 to bring out the rule for equal times.
  std::vector<PanelRow> rows = {item("new", ClipKind::text, 30), item("img", ClipKind::image, 20),
                                item("same1", ClipKind::text, 10), item("same2", ClipKind::url, 10)};
  ASSERT_TRUE(m.show(rows, m.beginRequest()));
  m.marks = {"new", "img", "same1", "same2"};
  std::vector<std::string> order;
  for (const auto& row : m.markedInCopyOrder()) order.push_back(row.id);
  // Equal times: the row further down (shown as older) first.
  EXPECT_EQ(order, (std::vector<std::string>{"same2", "same1", "img", "new"}));
  // The image is left out of the merge and counted instead: three ids in copy order, and 1 for the
  // row that was skipped.
  EXPECT_EQ(m.apply(C::transformSelected()), E::merge({"same2", "same1", "new"}, 1));

  // A text and a url can be compared, since both count as text. Their times are equal, so the
  // lower row, same2, comes first as the older one.
  m.marks = {"same1", "same2"};
  EXPECT_EQ(m.apply(C::compareMarked()), E::compare("same2", "same1"));

  // Turns same1 into an image in place, so that neither marked row is text. The effect is still a
  // merge, with no ids and two rows skipped, and not "nothing".
  m.rows[2].kind = ClipKind::image;
  m.marks = {"img", "same1"};
  EXPECT_EQ(m.apply(C::transformSelected()), E::merge({}, 2));
}

TEST(PanelModelFilling, ShowKeepsAValidSelectionAndSettlesMarks) {
  PanelModel m = history(4, {"a", "e"});
  ASSERT_TRUE(m.show({item("a"), item("b"), item("x")}, m.beginRequest()));
  // e is gone: one mark left, which becomes the selection.
  EXPECT_TRUE(m.marks.empty());
  // The old index 4 does not exist in the three new rows; the selection ends on a, the one mark
  // that survived.
  EXPECT_EQ(m.selection, 0);

  PanelModel n = history(4, {"a", "b", "e"});
  ASSERT_TRUE(n.show({item("a"), item("b"), item("x")}, n.beginRequest()));
  EXPECT_EQ(n.markedIDs(), (std::vector<std::string>{"a", "b"}));
  // In numbers: 4 is limited to 2, and since x is not marked, the selection moves on to b at 1.
  EXPECT_EQ(n.selection, 1);  // limited to the last row, then moved to the nearest mark

  // An empty answer is accepted like any other and clears both the selection and the marks.
  ASSERT_TRUE(n.show({}, n.beginRequest()));
  EXPECT_EQ(n.selection, std::nullopt);
  EXPECT_TRUE(n.marks.empty());
}

TEST(PanelModelFilling, QueueRows) {
  PanelModel m = history();
  // The request is the latest one, so it is the view that causes the refusal.
  EXPECT_EQ(m.showQueue({item("a")}, {0}, 0, m.beginRequest()), false) << "outside the queue view";
  EXPECT_EQ(m.enterQueue(), E::reload());
  // Entering again changes nothing, and no second reload is asked for.
  EXPECT_EQ(m.enterQueue(), E::nothing());
  // Unset until rows arrive, which lets showQueue choose the first pending entry.
  EXPECT_EQ(m.selection, std::nullopt);
  EXPECT_TRUE(m.showQueue({item("a"), item("b"), item("c")}, {0, 1, 2}, 1, m.beginRequest()));
  EXPECT_EQ(m.selection, 1) << "the first pending entry";
  // The state comes from comparing a row's position with the next position, here 1: lower is
  // pasted, equal is next, higher is waiting. An index past the rows has no state.
  EXPECT_EQ(m.queueState(0), PasteQueueItemState::pasted);
  EXPECT_EQ(m.queueState(1), PasteQueueItemState::next);
  EXPECT_EQ(m.queueState(2), PasteQueueItemState::waiting);
  EXPECT_EQ(m.queueState(3), std::nullopt);

  // A selection that is already set is kept and only limited to the rows; it does not jump to the
  // pending entry.
  m.selection = 2;
  EXPECT_TRUE(m.showQueue({item("a")}, {0}, 1, m.beginRequest()));
  EXPECT_EQ(m.selection, 0) << "limited to the last row";

  m.selection.reset();
  // The next position 2 is past both entries, so none is pending and the choice falls on the last
  // row.
  EXPECT_TRUE(m.showQueue({item("a"), item("b")}, {0, 1}, 2, m.beginRequest()));
  EXPECT_EQ(m.selection, 1) << "everything pasted: the last row";
  EXPECT_FALSE(m.showQueue({item("a")}, {0, 1}, 0, m.beginRequest())) << "positions must match the rows";

  // Ending the queue clears its positions too, so no row is given a queue state afterwards.
  m.queueEnded();
  EXPECT_FALSE(m.showingQueue);
  EXPECT_TRUE(m.queueIndices.empty());
  EXPECT_EQ(m.queueState(0), std::nullopt);
  EXPECT_EQ(history().queueState(0), std::nullopt);
}

TEST(PanelModelFilling, KnownSourcesDropAMissingFilterWithoutReload) {
  PanelModel m = history();
  m.source = "gone.app";
  // A source filter that the new list does not contain would leave a filter with no pill to show
  // it, so it is dropped with the list change. One that is still listed is kept, as the second
  // half checks.
  m.setKnownSources({{"a.app", "A"}});
  EXPECT_EQ(m.source, std::nullopt);
  EXPECT_EQ(m.knownSources, (std::vector<PanelModel::KnownSource>{{"a.app", "A"}}));
  m.source = "a.app";
  m.setKnownSources({{"a.app", "A"}, {"b.app", "B"}});
  EXPECT_EQ(m.source, "a.app");
}

TEST(PanelModelViews, QueryAndSourcePills) {
  PanelModel m = queueView();
  // The query is already empty, so setting it to the same text asks for no reload.
  EXPECT_EQ(m.setQuery(""), E::nothing());
  EXPECT_EQ(m.setQuery("ab"), E::reload());
  EXPECT_EQ(m.view(), View::history) << "a query leaves the queue view";
  EXPECT_EQ(m.query, "ab");

  PanelModel s = snippetView();
  EXPECT_EQ(s.setQuery("caf"), E::reload());
  EXPECT_EQ(s.view(), View::snippets) << "a query filters the snippets";

  PanelModel h = history(2, ab);
  h.knownSources = {{"a.app", "A"}};
  // No source stands for the pill without a filter, which is already current in the history view,
  // so the click does nothing.
  EXPECT_EQ(h.selectSource(std::nullopt), E::nothing());
  EXPECT_EQ(h.selectSource("unknown.app"), E::nothing());
  // A real change of source clears the marks and selects the first row, because the reload brings
  // a different list.
  EXPECT_EQ(h.selectSource("a.app"), E::reload());
  EXPECT_EQ(h.source, "a.app");
  EXPECT_TRUE(h.marks.empty());
  EXPECT_EQ(h.selection, 0);

  // A click on the current pill brings the panel back from a secondary view.
  h.enterSnippets();
  h.query = "x";
  // An unknown source is rejected before the view is touched, so the snippets stay on screen.
  EXPECT_EQ(h.selectSource("unknown.app"), E::nothing());
  EXPECT_EQ(h.view(), View::snippets);
  EXPECT_EQ(h.selectSource("a.app"), E::reload());
  EXPECT_EQ(h.view(), View::history);
  EXPECT_EQ(h.query, "");
  // The same holds for the queue view, where the click on the current source asks for a reload
  // although the filter does not change.
  h.enterQueue();
  EXPECT_EQ(h.selectSource("a.app"), E::reload());
  EXPECT_EQ(h.view(), View::history);
}

TEST(PanelModelViews, EnteringAndLeaving) {
  PanelModel m = history(2, ab);
  m.query = "q";
  EXPECT_EQ(m.toggleSnippets(), E::reload());
  EXPECT_EQ(m.view(), View::snippets);
  // The rows are emptied on entering, so history rows cannot be taken for rows of the new view
  // while its own are being loaded.
  EXPECT_TRUE(m.rows.empty());
  EXPECT_EQ(m.query, "");
  EXPECT_TRUE(m.marks.empty());
  EXPECT_EQ(m.enterSnippets(), E::nothing());

  m.showSnippets({s1, s2});
  m.query = "q";
  // Going straight from the snippets to the queue drops the snippet rows and the query, so neither
  // carries over.
  EXPECT_EQ(m.enterQueue(), E::reload());
  EXPECT_EQ(m.view(), View::queue);
  EXPECT_TRUE(m.snippetRows.empty());
  EXPECT_EQ(m.query, "");

  // The step from the queue to the snippets also turns showingQueue off, so one view is active at
  // a time.
  EXPECT_EQ(m.enterSnippets(), E::reload());
  EXPECT_EQ(m.view(), View::snippets);
  EXPECT_FALSE(m.showingQueue);
  EXPECT_EQ(m.toggleSnippets(), E::reload());
  EXPECT_EQ(m.view(), View::history);
  EXPECT_EQ(m.selection, std::nullopt);
}

TEST(PanelModelViews, SelectionByClickAndByItem) {
  PanelModel m = history(0, ab);
  // A click past the rows is ignored completely; even the marks stay, whereas a click on a real
  // row clears them.
  m.select(7);
  EXPECT_EQ(m.marks, ab);
  m.select(3);
  EXPECT_EQ(m.selection, 3);
  EXPECT_TRUE(m.marks.empty());
  EXPECT_TRUE(m.select(std::string("e")));
  EXPECT_EQ(m.selection, 4);
  // An id that is not shown returns false and keeps the old selection, so e is still selected
  // afterwards.
  EXPECT_FALSE(m.select(std::string("zz")));
  EXPECT_EQ(m.selected()->id, "e");
  EXPECT_EQ(m.selectedSnippet(), nullptr);

  // In the snippet view an index selects a snippet, index 3 of three is ignored, and selecting a
  // history row by id is refused.
  PanelModel s = snippetView();
  s.select(2);
  EXPECT_EQ(s.selectedSnippet()->id, s3.id);
  s.select(3);
  EXPECT_EQ(s.selection, 2);
  EXPECT_FALSE(s.select(std::string("a")));
}

TEST(PanelModelSnippets, FilterIgnoresCaseAndAccents) {
  const std::vector<Snippet> library{s1, s2, s3};
  // Collects the ids in the order the filter returns them, so the checks below cover the order as
  // well as the matches.
  const auto ids = [&](const std::string& query) {
    std::vector<Uuid> out;
    for (const auto& s : PanelModel::snippets(library, query)) out.push_back(s.id);
    return out;
  };
  // A query of spaces and line breaks is empty once trimmed, and an empty query lets the whole
  // library through.
  EXPECT_EQ(ids(" \n "), (std::vector<Uuid>{s1.id, s2.id, s3.id}));
  EXPECT_EQ(ids("cafe"), (std::vector<Uuid>{s2.id}));
  EXPECT_EQ(ids("  CAFÉ "), (std::vector<Uuid>{s2.id}));
  EXPECT_EQ(ids("flat"), (std::vector<Uuid>{s2.id})) << "the body counts";
  EXPECT_EQ(ids("КЛЮЧ"), (std::vector<Uuid>{s3.id}));
  // This word stands only on the second line of the body, so the search has to go past the first
  // line.
  EXPECT_EQ(ids("рядок"), (std::vector<Uuid>{s3.id}));
  EXPECT_EQ(ids("нема"), std::vector<Uuid>{});

  PanelModel m = snippetView("hello");
  EXPECT_EQ(m.snippetRows, (std::vector<Snippet>{s1}));
  // An empty library leaves nothing to select, so the selection is unset and not 0.
  m.showSnippets({});
  EXPECT_EQ(m.selection, std::nullopt);
  PanelModel h = history();
  h.showSnippets(library);
  EXPECT_TRUE(h.snippetRows.empty()) << "only in the snippet view";
}

TEST(PanelModelQuestions, SearchableAndTextLike) {
  // A row can be searched when its kind is text-like and it is not blocked. The three lines check
  // a url that passes, a text with redaction 2 and a color.
  EXPECT_TRUE(PanelModel::isSearchable(item("t", ClipKind::url)));
  EXPECT_FALSE(PanelModel::isSearchable(item("t", ClipKind::text, 0, 2)));
  EXPECT_FALSE(PanelModel::isSearchable(item("t", ClipKind::color)));
  // Goes through the complete list of kinds. The text kinds are written out here again, so a kind
  // that becomes text-like has to be added here as well.
  for (const auto kind : clip::allClipKinds) {
    const bool text = kind == ClipKind::text || kind == ClipKind::rtf || kind == ClipKind::html ||
                      kind == ClipKind::url || kind == ClipKind::snippet;
    EXPECT_EQ(isTextLike(kind), text) << kind;
    // The text filter and isTextLike have to agree for each kind; otherwise the filter could show
    // rows that the text commands refuse.
    EXPECT_EQ(admits(PanelTypeFilter::text, kind), text) << kind;
    EXPECT_TRUE(admits(PanelTypeFilter::all, kind));
  }
  // Numbers outside the known filters, on either side, give no value and are not forced to the
  // nearest filter.
  EXPECT_EQ(panelTypeFilter(2), PanelTypeFilter::image);
  EXPECT_EQ(panelTypeFilter(4), std::nullopt);
  EXPECT_EQ(panelTypeFilter(-1), std::nullopt);
  // An empty list of kinds means no restriction, not "no kinds": all admits each kind in the loop
  // above.
  EXPECT_TRUE(kinds(PanelTypeFilter::all).empty());
  // begin and end come from two separate calls, so kinds must return a view of the same lasting
  // storage both times.
  EXPECT_EQ(std::vector<ClipKind>(kinds(PanelTypeFilter::files).begin(), kinds(PanelTypeFilter::files).end()),
            (std::vector<ClipKind>{ClipKind::fileURL, ClipKind::filePromise}));
  // A color is neither text, image nor file, so it is shown only without a type filter.
  EXPECT_FALSE(admits(PanelTypeFilter::image, ClipKind::color));
}

// Answers that arrive late are dropped: an older request, a view the user has left, and a
// request of the previous opening of the panel.
TEST(PanelModelLateAnswers, OnlyTheLatestRequestOfTheShownViewLands) {
  PanelModel m;
  const auto first = m.beginRequest();
  // Taking a new request is enough to retire the first one, even though no answer has arrived yet.
  const auto second = m.beginRequest();
  EXPECT_FALSE(m.show(rowsWithIDs({"old"}), first));
  EXPECT_TRUE(m.rows.empty());
  EXPECT_TRUE(m.show(rowsWithIDs({"new"}), second));
  EXPECT_EQ(m.rows.at(0).id, "new");

  // A history answer arriving after the user opened the queue view would replace its rows.
  const auto historyRequest = m.beginRequest();
  m.enterQueue();
  const auto queueRequest = m.beginRequest();
  EXPECT_TRUE(m.showQueue({item("q1")}, {0}, 0, queueRequest));
  EXPECT_FALSE(m.show(rowsWithIDs({"late"}), historyRequest));
  EXPECT_EQ(m.rows.at(0).id, "q1");
  // show brings history rows, so it is refused in the queue view even with the request made for
  // that view.
  EXPECT_FALSE(m.show(rowsWithIDs({"wrong view"}), queueRequest));

  // A queue answer arriving after the user left the queue view.
  const auto staleQueue = m.beginRequest();
  m.apply(C::escape());
  EXPECT_FALSE(m.showQueue({item("q2")}, {0}, 0, staleQueue));
  EXPECT_FALSE(m.showingQueue);

  // A new query retires the request in flight.
  const auto beforeTyping = m.beginRequest();
  // A request records the query and the view at the moment it is taken, so the caller can load
  // exactly what was on screen then.
  EXPECT_EQ(beforeTyping.query, "");
  m.setQuery("ab");
  // setQuery itself retires the request. Without that, unfiltered rows could land in the time
  // before the next request is taken.
  EXPECT_FALSE(m.show(rowsWithIDs({"unfiltered"}), beforeTyping));
  const auto typed = m.beginRequest();
  EXPECT_EQ(typed.query, "ab");
  EXPECT_EQ(typed.view, View::history);

  // Moving the selection does not: the answer still matches what is shown.
  m.apply(C::moveSelection(1));
  EXPECT_TRUE(m.show(rowsWithIDs({"ab1", "ab2"}), typed));

  // A reopened panel starts fresh but drops what the previous opening asked for.
  const auto lastOfPrevious = m.beginRequest();
  // The new model must not count requests from the start again, or a request of the earlier
  // opening could match one of its own and bring in old rows.
  PanelModel reopened = m.reopened();
  EXPECT_TRUE(reopened.rows.empty());
  EXPECT_EQ(reopened.query, "");
  EXPECT_FALSE(reopened.show(rowsWithIDs({"previous"}), lastOfPrevious));
  EXPECT_TRUE(reopened.show(rowsWithIDs({"fresh"}), reopened.beginRequest()));
}

// Leaving a secondary view by a source cycle that ends on the current source still asks for
// the history rows, so the table never keeps the queue's rows or the empty snippet table.
TEST(PanelModelLateAnswers, LeavingASecondaryViewAlwaysReloads) {
  PanelModel q = queueView();
  const auto queueRows = q.rows;
  // No sources are known, so the cycle ends where it began, with no filter. The reload is owed to
  // the change of view, not to the filter.
  EXPECT_EQ(q.apply(C::cycleSourceFilter(true)), E::reload());
  EXPECT_EQ(q.view(), View::history);
  const auto request = q.beginRequest();
  EXPECT_EQ(request.view, View::history);
  EXPECT_TRUE(q.show(fiveRows(), request));

  // The snippet view is left the same way with a backward cycle, and its query must go too, or it
  // would filter the history.
  PanelModel s = snippetView("caf");
  EXPECT_EQ(s.apply(C::cycleSourceFilter(false)), E::reload());
  EXPECT_EQ(s.view(), View::history);
  EXPECT_EQ(s.query, "");

  // Within the history a cycle that changes nothing still changes nothing.
  PanelModel h = history();
  EXPECT_EQ(h.apply(C::cycleSourceFilter(true)), E::nothing());
}

TEST(PanelTypeFilterTitles, EnglishAndUkrainian) {
  // Checked before the Ukrainian messages are loaded: title() looks its text up on each call, so
  // the same filter gives a different word below.
  EXPECT_EQ(title(PanelTypeFilter::image), "images");
  const test::UkrainianMessages ukrainian;
  // Stops here if the messages did not load, so that one cause does not appear as four wrong
  // titles.
  ASSERT_TRUE(ukrainian.ok());
  EXPECT_EQ(title(PanelTypeFilter::all), "усе");
  EXPECT_EQ(title(PanelTypeFilter::text), "текст");
  EXPECT_EQ(title(PanelTypeFilter::image), "зображення");
  EXPECT_EQ(title(PanelTypeFilter::files), "файли");
}
