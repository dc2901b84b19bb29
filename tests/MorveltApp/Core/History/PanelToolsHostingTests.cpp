// The panel's tools at work over the panel's controller: each tool's road from its key to its
// card and paste, the refusals, late answers and cards closed while their work ran.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include "MorveltApp/Core/History/Tools/InspectorTool.h"
#include "MorveltApp/Core/History/Tools/PanelToolBody.h"
#include "MorveltApp/Core/History/Tools/PanelTools.h"
#include "PanelControllerFixture.h"
#include "TextTransform/BuiltinRecipe.h"

namespace morvelt::app::test {
namespace {

using namespace std::chrono_literals;
using Kind = ClipboardPanelController::OpenOverlay::Kind;
using Reason = ClipboardPanelController::DismissReason;

// The first menu entry (at the top or in a submenu) that `wanted` accepts.
std::optional<TransformOption> entry(const std::vector<TransformMenuNode>& nodes,
                                     const std::function<bool(const TransformOption&)>& wanted) {
  // The search goes in menu order and returns a copy, so the pick doesn't depend on the node list
  // outliving the call. With no match the caller gets nullopt, which the panel takes as nothing
  // picked.
  for (const auto& node : nodes) {
    if (const auto* option = std::get_if<TransformOption>(&node.payload); option != nullptr && wanted(*option)) {
      return *option;
    }
    // Submenu entries are options themselves, not nodes, so one level down is the full depth. A
    // submenu without a match doesn't end the search: the next top-level node is tried.
    if (const auto* sub = std::get_if<TransformMenuNode::Submenu>(&node.payload)) {
      for (const auto& option : sub->entries) {
        if (wanted(option)) return option;
      }
    }
  }
  return std::nullopt;
}

// Puts real PanelTools over the base fixture's controller and replaces what lies outside them with
// lambdas. Item texts come from a map, and pastes, opened addresses and new snippets are recorded
// in vectors. A test drives the panel with commands, calls settle() to let the answers and worker
// jobs finish, then reads the view or the vectors.
class PanelToolsTest : public PanelControllerTest {
 public:
  void SetUp() override {
    PanelControllerTest::SetUp();
    tools.reset();
    // The ids follow the rows: t0 is row 0, the newest item, and t3 was copied first. t2 and t3
    // are both JSON, which the comparison test relies on.
    texts = {{"t0", "hello world"},
             {"t1", "second"},
             {"t2", R"({"a": 1, "b": [1, 2]})"},
             {"t3", R"({"a": 2, "b": [1, 2], "c": true})"}};
    pasted.clear();
    opened.clear();
    made.clear();
    controller->providers().text = [this](const std::string& id, auto reply) {
      const auto found = texts.find(id);
      // The text is looked up when it is requested and captured by value; only the delivery goes
      // through answer(). Changing the map later doesn't alter an answer already on its way. An id
      // absent from the map replies nullopt, which is how tests make an item without text.
      answer([reply, found = found == texts.end() ? std::nullopt : std::optional(found->second)] { reply(found); });
    };
    PanelTools::Application app;
    app.chains = [] {
      return std::vector<transform::TransformChain>{
          {Uuid::random(), "Encode", {transform::TransformStep::builtin(transform::BuiltinRecipe::urlEncode)}}};
    };
    // The second value is how far the caret goes back from the end of the pasted text; nullopt
    // leaves it where the paste ends.
    app.pasteSnippet = [this](const std::string& text, std::optional<std::int64_t> back) {
      pasted.emplace_back(text, back);
    };
    app.makeSnippet = [this](const std::string& text) { made.push_back(text); };
    app.clipboardText = [](auto reply) { reply(std::optional<std::string>("from the clipboard")); };
    app.searchEngine = [] { return SearchEngine::duckDuckGo; };
    app.openURL = [this](const std::string& address) {
      opened.push_back(address);
      return true;
    };
    // The instant, locale and zone are constants, so a snippet that reads them expands the same on
    // any machine.
    app.moment = [] {
      return SnippetMoment{std::chrono::system_clock::time_point(std::chrono::seconds(1'717'000'000)), "en_US", "UTC"};
    };
    // The tools are built over the controller, and so must come after its providers are set and
    // before the panel opens.
    tools = std::make_unique<PanelTools>(loop, *controller, app, &announcer);
    open();
  }
  // The tools hold on to the controller and the announcer, so they go first, while the base
  // fixture's objects still exist.
  void TearDown() override { tools.reset(); }

  // Runs the loop until `done`, waiting in real time for the worker thread.
  bool settle(const std::function<bool()>& done = [] { return false; }) {
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < end) {
      loop.runPending();
      if (done()) return true;
      // An idle worker can bring no further answers, so waiting longer is pointless. Its last job
      // may have posted to the loop after the runPending() above, though, so the loop runs once
      // more before the final check.
      if (controller->worker().onThread() == 0 && controller->worker().pending() == 0) {
        loop.runPending();
        return done();
      }
      std::this_thread::sleep_for(1ms);
    }
    return done();
  }
  std::optional<Kind> openKind() const {
    const auto& open = controller->openOverlay();
    return open ? std::optional(open->kind) : std::nullopt;
  }
  // Valid only while a card with a tool body is shown: both the overlay and its tool are
  // dereferenced unchecked. Tests assert openKind() first.
  const PanelToolBody& body() const { return *view.overlay->tool; }

  // A test may edit or erase entries after the panel opened, since the provider reads the map at
  // each request.
  std::map<std::string, std::string> texts;
  std::vector<std::pair<std::string, std::optional<std::int64_t>>> pasted;
  std::vector<std::string> opened;
  std::vector<std::string> made;
  std::unique_ptr<PanelTools> tools;
};

TEST_F(PanelToolsTest, AChainTransformsTheSelectedItemAndReturnPastesTheResult) {
  // Stands in for the user's choice in the menu: it receives the nodes offered and returns the
  // picked option.
  view.transformPick = [](const auto& nodes) {
    return entry(nodes, [](const TransformOption& o) { return o.chain.name == "Encode"; });
  };
  controller->handle(PanelCommand::transformSelected());
  settle();
  ASSERT_EQ(view.transformMenus.size(), 1u);
  ASSERT_EQ(openKind(), Kind::transformResult);
  EXPECT_EQ(view.overlay->title, "Encode");
  EXPECT_EQ(view.overlay->text, "hello%20world");
  EXPECT_EQ(view.overlay->hint, "1 line · ↩ paste · Esc — back");
  EXPECT_EQ(spoken.back(), "Result. Return to paste, Escape to go back");
  // Escape goes back to the list with the panel still open.
  controller->handle(PanelCommand::escape());
  EXPECT_FALSE(view.overlay);
  EXPECT_TRUE(view.visible);
  controller->handle(PanelCommand::transformSelected());
  settle();
  controller->handle(PanelCommand::pasteSelected());
  EXPECT_EQ(calls, std::vector<std::string>{"pasteText hello%20world"});
  EXPECT_FALSE(view.visible);

  // Nothing picked, or the panel closed while the menu was open: no card.
  for (const bool closeWhileOpen : {false, true}) {
    open();
    // The lambda captures the loop variable by reference, so it is valid only within this pass and
    // is set anew in each. In the second pass it dismisses the panel and still returns a real
    // entry, so the missing card is due to the closed panel and not to an empty pick.
    view.transformPick = [&](const auto& nodes) -> std::optional<TransformOption> {
      if (!closeWhileOpen) return std::nullopt;
      controller->dismiss(Reason::clickedOutside);
      return entry(nodes, [](const TransformOption& o) { return o.chain.name == "Encode"; });
    };
    controller->handle(PanelCommand::transformSelected());
    settle();
    EXPECT_FALSE(view.overlay);
  }
}

TEST_F(PanelToolsTest, MarkedItemsMergeInCopyOrderAndTheUnreadableAreCounted) {
  view.transformPick = [](const auto& nodes) {
    return entry(nodes, [](const TransformOption& o) { return o.mergeSeparator == std::optional<std::string>(", "); });
  };
  // A Ctrl+click marks the selected row (t0) and the clicked one.
  view.commandClick(1);
  controller->handle(PanelCommand::transformSelected());
  settle();
  ASSERT_EQ(openKind(), Kind::transformResult);
  // t1 was copied before t0.
  EXPECT_EQ(view.overlay->text, "second, hello world");
  const std::string title = view.overlay->title;
  // Closing the card leaves the marks in place. The next step depends on that: Ctrl+click adds
  // only t3, and the merge then sees t0, t1 and the unreadable t3, hence one skipped.
  controller->hideHelp();

  // A third mark that lost its text is skipped and named in the title.
  texts.erase("t3");
  view.commandClick(3);
  controller->handle(PanelCommand::transformSelected());
  settle();
  ASSERT_EQ(openKind(), Kind::transformResult);
  EXPECT_EQ(view.overlay->title, title + " · skipped: 1");
  controller->hideHelp();

  // With one text left, nothing happens.
  texts.erase("t1");
  // All three rows are still marked, but only t0 has text, and a merge needs at least two.
  controller->handle(PanelCommand::transformSelected());
  settle();
  EXPECT_FALSE(view.overlay);
}

TEST_F(PanelToolsTest, TheInspectorListsAndFixesAndItsFixResultGoesBackOrPastes) {
  texts["t0"] = "p\u0430id\u200B here";  // a Cyrillic а and a zero-width space
  controller->handle(PanelCommand::inspectSelected());
  ASSERT_TRUE(settle([&] { return openKind() == Kind::inspector; }));
  EXPECT_EQ(view.overlay->title, "What is in this text");
  EXPECT_EQ(view.overlay->hint, "Ctrl+1…6 — fix · Esc — close");
  ASSERT_EQ(view.overlay->body, PanelOverlay::Body::tool);
  // A copy, because the fix result replaces this card; it is compared below with the report shown
  // after Escape.
  const InspectorReport report = *body().report;
  EXPECT_EQ(spoken.back(), "What is in this text. " + report.summary());
  EXPECT_NE(report.summary().find("1 lookalike letter from another script"), std::string::npos);
  EXPECT_NE(report.summary().find("1 invisible character"), std::string::npos);

  // Ctrl+4 (line endings) is not offered and does nothing; Ctrl+3 drops the invisible one.
  controller->handle(PanelCommand::pasteIndex(4));
  settle();
  EXPECT_EQ(openKind(), Kind::inspector);
  controller->handle(PanelCommand::pasteIndex(3));
  ASSERT_TRUE(settle([&] { return openKind() == Kind::fixResult; }));
  // This fix touches only the invisible character: the Cyrillic letter is still there.
  EXPECT_EQ(view.overlay->text, "p\u0430id here");
  EXPECT_EQ(view.overlay->title, "Remove invisible characters");
  // Escape brings the same inspector back; its button acts as the key.
  controller->handle(PanelCommand::escape());
  // No settle() is needed, as the inspector returns from what is kept, without another check of
  // the text.
  ASSERT_EQ(openKind(), Kind::inspector);
  EXPECT_EQ(*body().report, report);
  // Applied to the original text and not to the previous fix result, this replaces the lookalike
  // letter and drops the invisible character in one go.
  body().fix(transform::InspectorFix::all);
  ASSERT_TRUE(settle([&] { return openKind() == Kind::fixResult; }));
  EXPECT_EQ(view.overlay->text, "paid here");
  controller->handle(PanelCommand::pasteSelected());
  EXPECT_EQ(calls, std::vector<std::string>{"pasteText paid here"});
  EXPECT_FALSE(view.visible);
}

TEST_F(PanelToolsTest, RefusedInputsSayWhyAndOpenNoCard) {
  // One byte past the limit, so the shortest text that is refused. The other two rows cover blank
  // text and an item with no text at all.
  texts["t1"] = std::string(InspectorTool::inputLimit + 1, 'x');
  texts["t2"] = "   \n ";
  texts.erase("t3");
  struct Case {
    int row;
    PanelCommand command;
    std::string status;
  };
  const std::vector<Case> cases = {
      {1, PanelCommand::inspectSelected(), "Too long to check"},
      {3, PanelCommand::inspectSelected(), "Only text can be checked"},
      {2, PanelCommand::searchSelected(), "Nothing to search"},
      {3, PanelCommand::searchSelected(), "Only text can be searched"},
      {3, PanelCommand::snippetFromSelected(), "Only text can be a snippet"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    view.click(c.row);
    controller->handle(c.command);
    settle();
    // A refusal goes both to the status line and to the announcer in the same words, and the panel
    // stays open.
    EXPECT_EQ(view.status, c.status);
    EXPECT_EQ(spoken.back(), c.status);
    EXPECT_FALSE(view.overlay);
    EXPECT_TRUE(view.visible);
  }
  // Two marks of which one lost its text cannot be compared; one over the limit is too long.
  view.click(2);
  view.commandClick(3);
  controller->handle(PanelCommand::compareMarked());
  settle();
  EXPECT_EQ(view.status, "Mark exactly two text entries");
  // A plain click starts the marking afresh. Exactly rows 1 and 2 must be marked here, or the
  // refusal would be about the number of marks and not the length.
  view.click(1);
  view.commandClick(2);
  controller->handle(PanelCommand::compareMarked());
  settle();
  EXPECT_EQ(view.status, "Too long to compare");
  EXPECT_FALSE(view.overlay);
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(made.empty());
}

// The older text is the left side whatever the order of the clicks: row 2 is clicked first, yet t3
// in row 3 becomes the old one.
TEST_F(PanelToolsTest, TwoMarkedJsonItemsCompareAsJsonAndSwitchToText) {
  view.click(2);
  view.commandClick(3);
  controller->handle(PanelCommand::compareMarked());
  ASSERT_TRUE(settle([&] { return openKind() == Kind::compare; }));
  EXPECT_EQ(view.overlay->title, "Compare: older → newer");
  EXPECT_EQ(view.overlay->hint, "Ctrl+J · Esc — close");
  ASSERT_TRUE(body().compare);
  EXPECT_EQ(body().compare->mode, CompareReport::Mode::json);
  // t3 was copied first: it is the older text.
  EXPECT_EQ(body().compare->report.old, texts["t3"]);
  // From t3 to t2, "c" disappears (−1), "a" goes from 2 to 1 (1 changed) and the equal "b" isn't
  // counted.
  EXPECT_EQ(spoken.back(), "Compare: older → newer. +0 fields · −1 · 1 changed");
  controller->handle(PanelCommand::toggleCompareView());
  ASSERT_EQ(openKind(), Kind::compare);
  EXPECT_EQ(body().compare->mode, CompareReport::Mode::text);
  // The card's own callback flips the same mode as the keyboard command, so text goes back to
  // JSON.
  body().toggle();
  EXPECT_EQ(body().compare->mode, CompareReport::Mode::json);
  controller->handle(PanelCommand::escape());
  EXPECT_FALSE(view.overlay);
}

TEST_F(PanelToolsTest, ASnippetWithFieldsAsksForThemAndPastesWithTheCaretWhereTheTemplatePutsIt) {
  const transform::Snippet withFields{Uuid::random(), "Greeting", "Dear {Name},{cursor} see you in {city}"};
  const transform::Snippet literal{Uuid::random(), "Plain", "a {{b}"};
  const transform::Snippet clipboard{Uuid::random(), "Clip", "got: {clipboard}"};
  // With the snippet list showing, pasteIndex counts from 1, so 1, 2 and 3 are these three in
  // order.
  snippets = {withFields, literal, clipboard};
  controller->handle(PanelCommand::toggleSnippets());
  settle();
  controller->handle(PanelCommand::pasteIndex(1));
  ASSERT_EQ(openKind(), Kind::snippetFields);
  EXPECT_EQ(view.overlay->title, "Greeting");
  EXPECT_EQ(view.overlay->hint, "Tab · ↩ paste · Esc — back");
  // {cursor} is a position, not a field, so it isn't asked for.
  EXPECT_EQ(body().snippet->fields, (std::vector<std::string>{"Name", "city"}));
  EXPECT_EQ(body().preview, "Dear , see you in ");
  // edited() returns the new preview and also stores the values, which is what makes them
  // available after Escape.
  EXPECT_EQ(body().edited({"Olena", "Lviv"}), "Dear Olena, see you in Lviv");
  // Escape keeps what was typed for the next opening.
  body().escape();
  EXPECT_FALSE(view.overlay);
  controller->handle(PanelCommand::pasteIndex(1));
  ASSERT_EQ(openKind(), Kind::snippetFields);
  EXPECT_EQ(body().inputs, (std::vector<std::string>{"Olena", "Lviv"}));
  body().paste();
  settle();
  EXPECT_FALSE(view.visible);
  ASSERT_EQ(pasted.size(), 1u);
  EXPECT_EQ(pasted[0].first, "Dear Olena, see you in Lviv");
  // The caret belongs right after the comma, and " see you in Lviv" behind it is 16 characters
  // long.
  EXPECT_EQ(pasted[0].second, std::optional<std::int64_t>(16));

  // Only literal text pastes at once; the clipboard placeholder without fields too.
  for (const int row : {2, 3}) {
    open();
    controller->handle(PanelCommand::toggleSnippets());
    settle();
    controller->handle(PanelCommand::pasteIndex(row));
    settle();
    EXPECT_FALSE(view.overlay);
    EXPECT_FALSE(view.visible);
  }
  ASSERT_EQ(pasted.size(), 3u);
  // A doubled brace stands for one literal brace, so "{{b}" opens no field. Without {cursor} there
  // is no caret offset.
  EXPECT_EQ(pasted[1], (std::pair<std::string, std::optional<std::int64_t>>{"a {b}", std::nullopt}));
  EXPECT_EQ(pasted[2].first, "got: from the clipboard");
}

TEST_F(PanelToolsTest, WebSearchOpensTheEnginesAddressAndAnItemBecomesASnippet) {
  texts["t0"] = " a  b\n\tc+ ";
  texts["t1"] = "  https://Example.org/a?b=c  ";
  for (const int row : {0, 1}) {
    open();
    view.click(row);
    controller->handle(PanelCommand::searchSelected());
    settle();
    EXPECT_FALSE(view.visible);
  }
  // For a search, the ends are trimmed, each run of whitespace becomes one space, and the plus is
  // escaped because a bare one can be read as a space in a query. Text that is itself an address
  // opens directly, trimmed but otherwise unchanged.
  EXPECT_EQ(opened, (std::vector<std::string>{"https://duckduckgo.com/?q=a%20b%20c%2B", "https://Example.org/a?b=c"}));

  open();
  // Reopening puts the selection back on the first row, so the snippet comes from t0 although row
  // 1 was clicked last. Its whitespace is kept, unlike in the search.
  controller->handle(PanelCommand::snippetFromSelected());
  settle();
  EXPECT_EQ(made, std::vector<std::string>{" a  b\n\tc+ "});
  EXPECT_FALSE(view.visible);
}

TEST_F(PanelToolsTest, AnswersAfterThePanelOrTheCardClosedShowNothing) {
  // The text arrives after the panel closed.
  answersWait = true;
  const std::string status = view.status;
  controller->handle(PanelCommand::inspectSelected());
  loop.runPending();
  controller->dismiss(Reason::escape);
  deliverAll();
  settle();
  EXPECT_FALSE(view.overlay);
  EXPECT_EQ(view.status, status);
  answersWait = false;

  // A fix whose inspector card closed before its answer came: no result, nothing left running.
  open();
  texts["t0"] = "x\u200By";
  controller->handle(PanelCommand::inspectSelected());
  ASSERT_TRUE(settle([&] { return openKind() == Kind::inspector; }));
  controller->handle(PanelCommand::pasteIndex(6));
  controller->handle(PanelCommand::escape());
  // Checked before the loop runs again: Escape itself must take the job off the queue. One already
  // on the thread can't be recalled, so settle() lets it end and its answer must be ignored.
  EXPECT_EQ(controller->worker().pending(), 0u);
  settle();
  EXPECT_FALSE(view.overlay);
}

}  // namespace
}  // namespace morvelt::app::test
