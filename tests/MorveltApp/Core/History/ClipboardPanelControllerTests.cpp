// The history panel's controller: every key of the keyboard map, from the key press through the
// key router, the model and the effect to what the service, the queue and the window are asked
// to do; opening and closing; rows read page by page; late answers; the queue view, the pills,
// the status line and the cards.

#include <gtest/gtest.h>

#include <thread>

#include "MorveltApp/Core/History/PanelFrameMemory.h"
#include "MorveltApp/Core/History/PanelHelp.h"
#include "MorveltApp/Core/History/PanelKeyRouter.h"
#include "MorveltApp/Core/History/PanelPlacement.h"
#include "MorveltApp/Core/History/SourceStrip.h"
#include "MorveltApp/Core/Settings/InMemorySettings.h"
#include "MorveltApp/Core/UkrainianMessages.h"
#include "PanelControllerFixture.h"
#include "Platform/Keyboard/KeyEvents.h"

namespace morvelt::app::test {
namespace {

using Effect = PanelEffect::Case;
using Reason = ClipboardPanelController::DismissReason;
constexpr std::uint64_t cmd = EventFlags::command;  // Ctrl in the panel
constexpr std::uint64_t opt = EventFlags::option;   // Alt
constexpr std::uint64_t ctl = EventFlags::control;  // Super
constexpr std::uint64_t shf = EventFlags::shift;

enum class Start { history, marked, image, blocked, queued, query };

struct KeyCase {
  const char* name;
  Start setup;
  std::uint16_t keyCode;
  std::uint64_t flags;
  std::optional<Effect> effect;  // the effect the model gave, when the key reached it
  bool handled;
  std::function<void(PanelControllerTest&)> check;
};

class KeyTableTest : public PanelControllerTest {
 protected:
  void prepare(Start setup) {
    if (setup == Start::queued) queue = PasteQueue{{"t0", "t1", "t2"}, 1, false};
    open();
    switch (setup) {
      case Start::history: break;
      case Start::marked: view.commandClick(1); break;  // t0 and t1 marked, t1 selected
      case Start::image: view.click(4); break;
      case Start::blocked: view.click(5); break;
      case Start::query:
        view.type("t");
        deliverAll();
        break;
      case Start::queued:
        view.pressPill(view.pills.front());  // the Queue pill
        deliverAll();
        break;
    }
    calls.clear();
    view.status.clear();
  }

  // A key press as the window hands it on.
  bool press(std::uint16_t keyCode, std::uint64_t flags) {
    const bool taken = view.pressKey(keyCode, flags);
    loop.runPending();
    deliverAll();
    return taken;
  }
};

// Every row of the keyboard help, the keys it stands for, and the queue view's own keys.
TEST_F(KeyTableTest, EveryKeyOfTheMapReachesItsEffect) {
  auto closedAfter = [](std::string call) {
    return [call](PanelControllerTest& t) {
      EXPECT_EQ(t.calls, std::vector<std::string>{call});
      EXPECT_FALSE(t.view.visible);
      EXPECT_EQ(t.controller->dismissals(), 1);
    };
  };
  auto called = [](std::vector<std::string> expected) {
    return [expected](PanelControllerTest& t) { EXPECT_EQ(t.calls, expected); };
  };
  auto status = [](std::string text) {
    return [text](PanelControllerTest& t) {
      EXPECT_EQ(t.view.status, text);
      EXPECT_TRUE(t.calls.empty());
      EXPECT_TRUE(t.view.visible);
      ASSERT_FALSE(t.spoken.empty());
      EXPECT_EQ(t.spoken.back(), text);
    };
  };
  auto selected = [](int row, std::vector<int> marks = {}) {
    return [row, marks](PanelControllerTest& t) {
      EXPECT_EQ(t.view.shownSelection, row);
      EXPECT_EQ(t.view.shownMarks, marks);
      EXPECT_TRUE(t.calls.empty());
    };
  };
  auto filtered = [](std::optional<PanelTypeFilter> filter, std::optional<std::string> source) {
    return [filter, source](PanelControllerTest& t) {
      ASSERT_FALSE(t.queries.empty());
      EXPECT_EQ(t.queries.back().filter, filter.value_or(PanelTypeFilter::all));
      EXPECT_EQ(t.queries.back().source, source);
      for (const auto& row : t.controller->model().rows) {
        if (filter) {
          EXPECT_TRUE(admits(*filter, row.kind)) << row.id;
        }
        if (source) {
          EXPECT_EQ(row.sourceBundleID(), source) << row.id;
        }
      }
    };
  };
  const std::string queueHint = "Ctrl+Alt+V — paste the next";

  const std::vector<KeyCase> table = {
      {"Return pastes", Start::history, 36, 0, Effect::paste, true, closedAfter("paste t0")},
      {"keypad Enter pastes", Start::history, 76, 0, Effect::paste, true, closedAfter("paste t0")},
      {"Ctrl+Return pastes plain text", Start::history, 36, cmd, Effect::paste, true, closedAfter("pastePlain t0")},
      {"Alt+Return copies", Start::history, 36, opt, Effect::copyOnly, true, closedAfter("copyOnly t0")},
      {"Return with marks is refused", Start::marked, 36, 0, Effect::refusedWhileMarked, true,
       status("Several marked: Ctrl+Alt+V — queue, Super+T — merge, Esc — clear marks")},
      {"Super+T transforms", Start::history, 17, ctl, Effect::transform, true, called({"tool transform"})},
      {"Super+T with marks merges", Start::marked, 17, ctl, Effect::merge, true, called({"tool merge"})},
      {"Ctrl+I inspects", Start::history, 34, cmd, Effect::inspect, true, called({"tool inspect"})},
      {"Ctrl+I on an image", Start::image, 34, cmd, Effect::inspectRefusedNotText, true,
       status("Only text can be checked")},
      {"Ctrl+D compares two marks", Start::marked, 2, cmd, Effect::compare, true, called({"tool compare"})},
      {"Ctrl+D without marks", Start::history, 2, cmd, Effect::compareRefused, true,
       status("Mark exactly two text entries")},
      {"Ctrl+J is the comparison's", Start::history, 38, cmd, Effect::nothing, false, called({})},
      {"Ctrl+E makes a snippet", Start::history, 14, cmd, Effect::makeSnippet, true, called({"tool makeSnippet"})},
      {"Ctrl+E on an image", Start::image, 14, cmd, Effect::snippetRefusedNotText, true,
       status("Only text can be a snippet")},
      {"Ctrl+G searches", Start::history, 5, cmd, Effect::search, true, called({"tool search"})},
      {"Ctrl+G on an image", Start::image, 5, cmd, Effect::searchRefusedNotText, true,
       status("Only text can be searched")},
      {"Ctrl+G on a blocked entry", Start::blocked, 5, cmd, Effect::searchRefusedBlocked, true,
       status("A blocked entry keeps no text to search")},
      {"Ctrl+L shows the snippets", Start::history, 37, cmd, Effect::reload, true,
       [](PanelControllerTest& t) {
         EXPECT_TRUE(t.controller->model().showingSnippets);
         EXPECT_EQ(t.view.listLabel, "Snippets");
       }},
      {"Ctrl+1 pastes the first row", Start::history, 18, cmd, Effect::paste, true, closedAfter("paste t0")},
      {"Ctrl+3 pastes the third row", Start::marked, 20, cmd, Effect::paste, true, closedAfter("paste t2")},
      {"Ctrl+9 pastes the ninth row", Start::history, 25, cmd, Effect::paste, true, closedAfter("paste old8")},
      {"Down moves", Start::history, 125, 0, Effect::nothing, true, selected(1)},
      {"Up at the top stays", Start::history, 126, 0, Effect::nothing, true, selected(0)},
      {"Shift+Down marks", Start::history, 125, shf, Effect::nothing, true, selected(1, {0, 1})},
      {"Shift+Up marks upwards", Start::image, 126, shf, Effect::nothing, true, selected(3, {3, 4})},
      {"Super+N moves down", Start::history, 45, ctl, Effect::nothing, true, selected(1)},
      {"Super+P moves up", Start::image, 35, ctl, Effect::nothing, true, selected(3)},
      {"Page Down moves ten", Start::history, 121, 0, Effect::nothing, true, selected(10)},
      {"Page Up moves ten", Start::history, 116, 0, Effect::nothing, true, selected(0)},
      {"Home goes to the first row", Start::image, 115, 0, Effect::nothing, true, selected(0)},
      {"End goes to the last row", Start::history, 119, 0, Effect::nothing, true,
       [](PanelControllerTest& t) {
         EXPECT_EQ(t.view.shownSelection, static_cast<int>(t.controller->model().rows.size()) - 1);
       }},
      {"Ctrl+Backspace deletes", Start::history, 51, cmd, Effect::delete_, true,
       [](PanelControllerTest& t) {
         EXPECT_EQ(t.calls, std::vector<std::string>{"delete t0"});
         EXPECT_EQ(t.controller->model().rows.front().id, "t1");
         EXPECT_EQ(t.sourceRequests, 2);  // the pills follow the history
       }},
      {"Ctrl+Backspace with marks is refused", Start::marked, 51, cmd, Effect::refusedWhileMarked, true,
       [](PanelControllerTest& t) { EXPECT_TRUE(t.calls.empty()); }},
      {"Ctrl+P pins", Start::history, 35, cmd, Effect::togglePin, true, called({"togglePin t0"})},
      {"Ctrl+Shift+P pins", Start::history, 35, cmd | shf, Effect::togglePin, true, called({"togglePin t0"})},
      {"Ctrl+T: the next type", Start::history, 17, cmd, Effect::reload, true, filtered(PanelTypeFilter::text, {})},
      {"Ctrl+Shift+T: the previous type", Start::history, 17, cmd | shf, Effect::reload, true,
       filtered(PanelTypeFilter::files, {})},
      {"Ctrl+S: the next source", Start::history, 1, cmd, Effect::reload, true, filtered({}, "org.a")},
      {"Ctrl+Shift+S: the previous source", Start::history, 1, cmd | shf, Effect::reload, true, filtered({}, "org.b")},
      {"Space goes to the search field", Start::history, 49, 0, std::nullopt, false, called({})},
      {"Ctrl+, opens the settings", Start::history, 43, cmd, Effect::openSettings, true,
       [](PanelControllerTest& t) {
         EXPECT_EQ(t.calls, std::vector<std::string>{"openSettings"});
         EXPECT_FALSE(t.view.visible);
       }},
      {"Ctrl+/ shows the keys", Start::history, 44, cmd, std::nullopt, true,
       [](PanelControllerTest& t) {
         ASSERT_TRUE(t.view.overlay);
         EXPECT_EQ(t.view.overlay->rows.size(), 26u);
       }},
      {"Esc closes", Start::history, 53, 0, Effect::dismiss, true,
       [](PanelControllerTest& t) {
         EXPECT_FALSE(t.view.visible);
         EXPECT_EQ(t.controller->dismissals(), 1);
       }},
      {"Esc clears the marks first", Start::marked, 53, 0, Effect::nothing, true, selected(1)},
      {"Esc clears the search next", Start::query, 53, 0, Effect::reload, true,
       [](PanelControllerTest& t) {
         EXPECT_EQ(t.view.search, "");
         EXPECT_TRUE(t.view.visible);
         EXPECT_EQ(t.queries.back().query, "");
       }},
      // The queue view: its own keys, and what the history keys do there.
      {"Backspace removes the queued entry", Start::queued, 51, 0, Effect::removeFromQueue, true,
       [](PanelControllerTest& t) {
         EXPECT_EQ(t.calls, std::vector<std::string>{"removeFromQueue 1"});
         EXPECT_EQ(t.controller->model().queueIndices, (std::vector<int>{0, 1}));
       }},
      {"Alt+Down moves the queued entry down", Start::queued, 125, opt, Effect::moveInQueue, true,
       called({"moveInQueue 1 2"})},
      {"Alt+Up cannot pass a pasted entry", Start::queued, 126, opt, Effect::nothing, true, called({})},
      {"Shift+Alt+Down is not a queue key", Start::queued, 125, opt | shf, Effect::nothing, true, called({})},
      {"Return in the queue reminds of the hot key", Start::queued, 36, 0, Effect::queueHint, true, status(queueHint)},
      {"Esc leaves the queue", Start::queued, 53, 0, Effect::reload, true,
       [](PanelControllerTest& t) {
         EXPECT_FALSE(t.controller->model().showingQueue);
         EXPECT_EQ(t.controller->model().rows.front().id, "t0");
       }},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.name);
    SetUp();
    prepare(c.setup);
    const bool handled = press(c.keyCode, c.flags);
    EXPECT_EQ(handled, c.handled);
    if (c.effect) {
      ASSERT_TRUE(controller->lastEffect());
      EXPECT_EQ(controller->lastEffect()->kind, *c.effect) << *controller->lastEffect();
    }
    c.check(*this);
  }
}

// The router's part alone: the queue keys are taken whatever the answer; Space never is.
TEST(PanelKeyRouterTest, QueueKeysAndSpace) {
  using R = PanelKeyRouter::Route;
  EXPECT_EQ(PanelKeyRouter::route(51, 0, true), (R{PanelCommand::removeFromQueue(), true}));
  EXPECT_EQ(PanelKeyRouter::route(51, EventFlags::capsLock, true), (R{PanelCommand::removeFromQueue(), true}));
  EXPECT_EQ(PanelKeyRouter::route(51, 0, false), std::nullopt);
  EXPECT_EQ(PanelKeyRouter::route(51, cmd, true), (R{PanelCommand::deleteSelected(), false}));
  EXPECT_EQ(PanelKeyRouter::route(125, opt, true), (R{PanelCommand::moveInQueue(1), true}));
  EXPECT_EQ(PanelKeyRouter::route(126, opt, true), (R{PanelCommand::moveInQueue(-1), true}));
  EXPECT_EQ(PanelKeyRouter::route(125, opt | shf, true), (R{PanelCommand::extendSelection(1), false}));
  EXPECT_EQ(PanelKeyRouter::route(49, 0, false), std::nullopt);
  EXPECT_EQ(PanelKeyRouter::route(49, shf, false), std::nullopt);
  EXPECT_TRUE(PanelKeyRouter::opensQuickLook(" "));
  EXPECT_FALSE(PanelKeyRouter::opensQuickLook("a "));
}

// Where the panel opens, and which source pills fit.
TEST(PanelGeometryTest, PlacementAndFittedPills) {
  struct Place {
    ScreenRect visible;
    ScreenRect expected;
  };
  const std::vector<Place> places = {
      {{0, 0, 1000, 1000}, {320, 300, 360, 480}},        // centred, its top 22 % below the top
      {{0, 0, 300, 1000}, {8, 300, 284, 480}},           // narrower than the panel: shrunk, kept inside
      {{1280, 100, 1920, 1000}, {2060, 400, 360, 480}},  // a second screen above a dock
      {{0, 0, 1000, 400}, {320, 8, 360, 384}},           // lower than the panel: shrunk to the margins
  };
  for (const auto& p : places) EXPECT_EQ(PanelPlacement::frame(360, 480, p.visible), p.expected);

  const std::vector<double> widths{70, 60, 90, 50};
  EXPECT_EQ(SourceStrip::shownSources(widths, std::nullopt, 80, 296), (std::vector<int>{0, 1}));
  EXPECT_EQ(SourceStrip::shownSources(widths, 3, 80, 296), (std::vector<int>{0, 1, 3}));
  EXPECT_EQ(SourceStrip::shownSources(widths, 2, 80, 500), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(SourceStrip::shownSources(widths, 2, 80, 160), (std::vector<int>{0}));  // the selected one does not fit
  EXPECT_DOUBLE_EQ(SourceStrip::available(std::nullopt), 296);
  EXPECT_DOUBLE_EQ(SourceStrip::available(200.0), 296);
  EXPECT_DOUBLE_EQ(SourceStrip::available(500.0), 476);
}

// MARK: Opening and closing

TEST_F(PanelControllerTest, OpensUnderThePointerWithAFreshStateAndClosesOnceAToggle) {
  view.screen = ScreenRect{0, 0, 1000, 1000};
  controller->toggle();
  EXPECT_TRUE(view.visible);
  ASSERT_EQ(view.presentedAt.size(), 1u);
  EXPECT_EQ(view.presentedAt[0], (ScreenRect{320, 300, 360, 480}));
  loop.runPending();
  EXPECT_EQ(shownIDs().size(), items.size());
  EXPECT_EQ(controller->model().knownSources.size(), 2u);
  EXPECT_EQ(view.status, "60 · Ctrl+/ help");

  view.type("old");
  view.commandClick(3);
  ASSERT_EQ(controller->markedIDsForQueue().size(), 2u);
  controller->toggle();
  EXPECT_FALSE(view.visible);
  EXPECT_EQ(controller->dismissals(), 1);  // the window's loss of activation on closing counts nothing
  EXPECT_EQ(controller->lastDismissRequest(), Reason::clickedOutside);
  EXPECT_EQ(controller->markedIDsForQueue().size(), 2u);  // kept until the next opening

  controller->toggle();
  loop.runPending();
  EXPECT_EQ(view.search, "");
  EXPECT_TRUE(controller->model().marks.empty());
  EXPECT_EQ(controller->model().rows.front().id, "t0");

  // Another application taking the keyboard closes the panel; a hidden panel still counts.
  view.loseActivation();
  EXPECT_FALSE(view.visible);
  EXPECT_EQ(controller->lastDismissRequest(), Reason::clickedOutside);
  controller->dismiss(Reason::escape);
  EXPECT_EQ(controller->dismissals(), 3);
}

TEST_F(PanelControllerTest, RowsArriveAPageAtATimeAndTheStatusSaysWhenThereAreMore) {
  for (int i = 60; i < 500; ++i) items.push_back(panelRow("older" + std::to_string(i), clip::ClipKind::text, -i));
  answersWait = true;
  controller->show();
  loop.runPending();
  ASSERT_EQ(waiting.size(), 1u);  // the first page only
  deliver(0);
  EXPECT_EQ(shownIDs().size(), 20u);
  EXPECT_EQ(view.status, "20+ · Ctrl+/ help");
  // The next page is asked for at once, with the first page's request.
  ASSERT_EQ(queries.size(), 2u);
  EXPECT_EQ(queries[1].generation, queries[0].generation);
  EXPECT_EQ(queries[1].limit, ClipboardPanelController::laterPage);
  deliverAll();
  EXPECT_EQ(shownIDs().size(), 220u);
  EXPECT_EQ(view.appended, (std::vector<std::pair<int, int>>{{20, 200}}));
  EXPECT_EQ(view.status, "220+ · Ctrl+/ help");

  view.scrollToEnd();
  view.scrollToEnd();  // one page at a time
  EXPECT_EQ(waiting.size(), 1u);
  deliverAll();
  view.scrollToEnd();
  deliverAll();
  view.scrollToEnd();
  deliverAll();
  EXPECT_EQ(shownIDs().size(), items.size());
  EXPECT_FALSE(controller->hasMoreRows());
  EXPECT_EQ(view.status, std::to_string(items.size()) + " · Ctrl+/ help");

  // A pin deep in the list reloads as deep, so the selection stays.
  controller->handle(PanelCommand::moveSelection(300));
  controller->handle(PanelCommand::togglePin());
  deliverAll();
  EXPECT_EQ(controller->model().selection, 300);
  EXPECT_GE(shownIDs().size(), 301u);
}

// MARK: Late answers

TEST_F(PanelControllerTest, AnAnswerToAnOlderRequestOrALeftViewIsDropped) {
  open();
  answersWait = true;
  view.type("o");
  view.type("ol");
  view.type("old1");
  ASSERT_EQ(waiting.size(), 3u);
  // The last keystroke's answer first, then the older ones: they change nothing, and the store
  // would not even have run them.
  deliver(2);
  EXPECT_EQ(shownIDs(), (std::vector<std::string>{"old10", "old11", "old12", "old13", "old14", "old15", "old16",
                                                  "old17", "old18", "old19"}));
  const int resets = view.resets;
  deliverAll();
  EXPECT_EQ(shownIDs().size(), 10u);
  EXPECT_EQ(view.resets, resets);

  // Rows asked for the history arrive after the user went to the queue view: dropped.
  queue = PasteQueue{{"t0"}, 0, true};
  controller->rebuildSourceStrip();
  view.type("t");
  view.pressPill(view.pills.front());  // Queue
  ASSERT_TRUE(controller->model().showingQueue);
  deliver(0);  // the history's "t"
  EXPECT_TRUE(controller->model().showingQueue);
  EXPECT_EQ(shownIDs().front(), "old10");
  deliverAll();
  EXPECT_EQ(shownIDs(), std::vector<std::string>{"t0"});

  // An answer meant for the previous opening never lands in the next one.
  controller->handle(PanelCommand::escape());  // back to the history
  controller->dismiss(Reason::escape);
  waiting.clear();
  view.type("f6");
  controller->show();
  loop.runPending();
  ASSERT_EQ(waiting.size(), 2u);
  deliver(0);  // the old "f6"
  EXPECT_TRUE(shownIDs().empty());
  deliverAll();
  EXPECT_EQ(shownIDs().front(), "t0");
}

TEST_F(PanelControllerTest, ANewerKnownSourcesRequestAndAChangedQueueDropTheirOlderAnswers) {
  open();
  answersWait = true;
  controller->loadKnownSources();
  controller->loadKnownSources();
  // The answers read the history when they run: the later request answers first, then the
  // older one with other sources.
  sources = {{"org.b", "Second"}};
  deliver(1);
  sources = {{"org.a", "First"}};
  deliver(0);
  ASSERT_EQ(controller->model().knownSources.size(), 1u);
  EXPECT_EQ(controller->model().knownSources[0].bundleID, "org.b");

  // Queue rows read while the queue changed are dropped; the change's own reload shows it.
  queue = PasteQueue{{"t0", "t1"}, 0, false};
  controller->rebuildSourceStrip();
  view.pressPill(view.pills.front());
  ASSERT_FALSE(waiting.empty());
  queue->items.push_back("t2");
  deliverAll();
  EXPECT_TRUE(controller->model().queueIndices.empty());
  controller->queueChanged();
  loop.runPending();
  deliverAll();
  EXPECT_EQ(shownIDs(), (std::vector<std::string>{"t0", "t1", "t2"}));
  EXPECT_EQ(view.status, "Queue · 0 of 3");
}

TEST_F(PanelControllerTest, APreviewThatArrivesAfterThePanelClosedIsDropped) {
  open();
  answersWait = true;
  view.type(" ");  // the preview
  EXPECT_EQ(view.search, "");
  controller->dismiss(Reason::escape);
  deliverAll();
  EXPECT_FALSE(view.overlay);
  EXPECT_FALSE(controller->openOverlay());

  open();
  view.type(" ");
  deliverAll();
  ASSERT_TRUE(view.overlay);
  EXPECT_EQ(view.overlay->title, "Preview");
  EXPECT_EQ(view.overlay->text, "text of t0");
  // Space again (the field is empty again) closes it.
  view.type(" ");
  EXPECT_FALSE(view.overlay);
}

// MARK: Secondary views

TEST_F(PanelControllerTest, LeavingTheQueueViewByASourceCycleReloadsTheHistory) {
  queue = PasteQueue{{"f6"}, 0, false};
  open();
  view.pressPill(view.pills.front());
  deliverAll();
  ASSERT_EQ(shownIDs(), std::vector<std::string>{"f6"});
  EXPECT_EQ(view.status, "Queue · 0 of 1");
  // The source cycle leaves the queue view and lands on the source already filtered (none):
  // the history's rows and status line come back all the same.
  sources.clear();
  controller->loadKnownSources();
  deliverAll();
  EXPECT_TRUE(controller->handle(PanelCommand::cycleSourceFilter(true)));
  deliverAll();
  EXPECT_FALSE(controller->model().showingQueue);
  EXPECT_EQ(shownIDs().front(), "t0");
  EXPECT_EQ(view.status, "60 · Ctrl+/ help");
}

TEST_F(PanelControllerTest, PillsFollowTheQueueTheSourcesAndTheSnippets) {
  open();
  auto titles = [&] {
    std::vector<std::string> out;
    for (const auto& pill : view.pills) out.push_back(pill.title + (pill.selected ? "*" : ""));
    return out;
  };
  EXPECT_EQ(titles(), (std::vector<std::string>{"All sources*", "App A", "App B"}));
  queue = PasteQueue{{"t0"}, 0, true};
  snippets = {transform::Snippet{Uuid{}, "Greeting", "Hello"}};
  controller->queueChanged();
  EXPECT_EQ(titles(), (std::vector<std::string>{"Queue", "All sources*", "App A", "App B", "Snippets"}));
  view.pressPill(view.pills[3]);  // App B
  deliverAll();
  EXPECT_EQ(titles(), (std::vector<std::string>{"Queue", "All sources", "App A", "App B*", "Snippets"}));
  EXPECT_EQ(view.status, "3 · App B · Ctrl+/ help");
  view.pressPill(view.pills[4]);  // Snippets
  EXPECT_EQ(titles(), (std::vector<std::string>{"Queue", "All sources", "App A", "App B", "Snippets*"}));
  EXPECT_EQ(view.titles(), std::vector<std::string>{"Greeting"});
  view.pressPill(view.pills[0]);  // Queue
  deliverAll();
  EXPECT_EQ(titles(), (std::vector<std::string>{"Queue*", "All sources", "App A", "App B", "Snippets"}));
  // The queue ends: the next reload falls back to the history.
  queue.reset();
  controller->queueChanged();
  loop.runPending();
  deliverAll();
  EXPECT_FALSE(controller->model().showingQueue);
  EXPECT_EQ(titles(), (std::vector<std::string>{"All sources", "App A", "App B*", "Snippets"}));
}

TEST_F(PanelControllerTest, QueueRowsShowTheirStateAndSpeakIt) {
  queue = PasteQueue{{"t0", "gone", "t1", "t2"}, 2, false};
  open();
  view.pressPill(view.pills.front());
  deliverAll();
  EXPECT_EQ(view.titles(), (std::vector<std::string>{"✓ t0", "▸ t1", "t2"}));
  EXPECT_EQ(controller->model().queueIndices, (std::vector<int>{0, 2, 3}));
  EXPECT_EQ(controller->model().selection, 1);
  const auto rows = view.rows();
  EXPECT_DOUBLE_EQ(rows[0].alpha, 0.45);
  EXPECT_EQ(rows[0].accessibleLabel, "t0");
  EXPECT_FALSE(rows[1].hint);
  EXPECT_EQ(controller->accessibleValue(1).rfind("next to paste · ", 0), 0u);
  ASSERT_EQ(ClipboardPanelController::rowActions(true).size(), 3u);
  EXPECT_TRUE(view.rowAction(2, PanelCommand::moveInQueue(-1)));
  EXPECT_EQ(calls, std::vector<std::string>{"moveInQueue 3 2"});
}

// MARK: Choosing a row by the mouse, the menu key and a screen reader

// Every road that chooses a row goes through the model: what the list shows selected is what
// Return, Ctrl+Backspace and the row menu's entries act on.
TEST_F(PanelControllerTest, ARightClickedRowIsTheRowThatKeysAndTheRowMenuActOn) {
  open();
  ASSERT_EQ(controller->model().selection, 0);
  // A right-click on the third row, the menu closed without a choice: the row is the selection
  // now, and the list shows it so.
  view.rightClick(2);
  ASSERT_EQ(view.rowMenus.size(), 1u);
  EXPECT_EQ(view.rowMenus.back(), (std::vector<ClipboardPanelView::MenuItem>{
                                      {"Make a snippet", true}, {"Search in the browser", true}, {"Delete", true}}));
  EXPECT_EQ(controller->model().selection, 2);
  EXPECT_EQ(view.shownSelection, 2);
  EXPECT_TRUE(view.pressKey(PanelKey::deleteBackward, EventFlags::command));
  EXPECT_EQ(calls, std::vector<std::string>{"delete t2"});

  // The menu's "Delete" on a right-clicked row deletes that row.
  calls.clear();
  view.menuPick = [](const auto& entries) { return std::optional<std::size_t>(entries.size() - 1); };
  view.rightClick(3);
  EXPECT_EQ(calls, std::vector<std::string>{"delete i4"});
  // "Make a snippet" and "Search in the browser" reach the tools for that row.
  view.menuPick = [](const auto&) { return std::optional<std::size_t>(0); };
  view.rightClick(1);
  EXPECT_EQ(controller->lastEffect()->itemID(), "t1");
  EXPECT_EQ(calls.back(), "tool makeSnippet");
  view.menuPick = [](const auto&) { return std::optional<std::size_t>(1); };
  view.rightClick(0);
  EXPECT_EQ(controller->lastEffect()->itemID(), "t0");
  EXPECT_EQ(calls.back(), "tool search");

  // The menu key opens the selected row's menu; Return after it pastes that row.
  calls.clear();
  view.menuPick = {};
  view.click(2);
  view.rightClick(std::nullopt);
  EXPECT_EQ(view.rowMenus.size(), 5u);
  EXPECT_TRUE(view.pressKey(PanelKey::returnKey, 0));
  EXPECT_EQ(calls, std::vector<std::string>{"paste t3"});
}

TEST_F(PanelControllerTest, TheRowMenuStaysAwayFromMarksCardsTheQueueAndSnippets) {
  open();
  // With rows marked every entry is off, and a right-click keeps the marks.
  view.commandClick(0);
  view.commandClick(1);
  view.rightClick(4);
  ASSERT_EQ(view.rowMenus.size(), 1u);
  for (const auto& item : view.rowMenus.back()) EXPECT_FALSE(item.enabled) << item.title;
  EXPECT_EQ(controller->model().marked(), (std::vector<int>{0, 1}));
  // An image row can only be deleted.
  view.press(PanelCommand::escape());
  view.rightClick(4);
  EXPECT_EQ(view.rowMenus.back(), (std::vector<ClipboardPanelView::MenuItem>{
                                      {"Make a snippet", false}, {"Search in the browser", false}, {"Delete", true}}));
  // No menu over a card, in the snippet view or in the queue view.
  const auto menus = view.rowMenus.size();
  controller->showHelp();
  view.rightClick(0);
  controller->hideHelp();
  snippets = {transform::Snippet{Uuid{}, "Greeting", "Hello"}};
  view.press(PanelCommand::toggleSnippets());
  view.rightClick(0);
  EXPECT_EQ(view.rowMenus.size(), menus);
}

TEST_F(PanelControllerTest, AScreenReadersActionsActOnTheirOwnRow) {
  open();
  using Actions = std::vector<std::string>;
  auto titles = [&](int row) {
    Actions out;
    for (const auto& [title, command] : view.events().rowActions(row)) out.push_back(title);
    return out;
  };
  EXPECT_EQ(titles(3), (Actions{"Paste", "Paste as plain text", "Pin or unpin", "Delete"}));
  // "Delete" on a row that is not selected deletes that row.
  EXPECT_TRUE(view.rowAction(3, PanelCommand::deleteSelected()));
  EXPECT_EQ(calls, std::vector<std::string>{"delete t3"});
  EXPECT_FALSE(view.rowAction(99, PanelCommand::deleteSelected()));
  // A snippet row pastes its snippet.
  snippets = {transform::Snippet{Uuid{}, "Greeting", "Hello"}, transform::Snippet{Uuid{}, "Sign", "Bye, {name}"}};
  view.press(PanelCommand::toggleSnippets());
  EXPECT_EQ(titles(1), Actions{"Paste"});
  EXPECT_TRUE(view.rowAction(1, view.events().rowActions(1).front().second));
  EXPECT_EQ(calls.back(), "tool pasteSnippet");
}

TEST_F(PanelControllerTest, SnippetRowsShowTheirBodyFieldsAndStatusAndFollowTheLibrary) {
  open();
  snippets = {transform::Snippet{Uuid{}, "Greeting", "Hello\nthere"},
              transform::Snippet{Uuid{}, "Sign", "Bye, {name}"}};
  view.press(PanelCommand::toggleSnippets());
  const auto rows = view.rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].subtitle, "Hello there");
  EXPECT_EQ(rows[0].time, "");
  EXPECT_FALSE(rows[0].sourceName);  // a blank chip
  EXPECT_EQ(rows[1].time, "{}");
  EXPECT_EQ(rows[1].hint, "Ctrl+2");
  EXPECT_EQ(controller->accessibleValue(1), "with fields · Bye, {name}");
  EXPECT_EQ(view.status, "2 · Snippets · Ctrl+/ help");
  // A save in the settings window reaches the open view.
  snippets.pop_back();
  controller->snippetsChanged();
  EXPECT_EQ(view.titles(), std::vector<std::string>{"Greeting"});
  EXPECT_EQ(view.status, "1 · Snippets · Ctrl+/ help");
  snippets.clear();
  controller->snippetsChanged();
  EXPECT_EQ(view.status, "No snippets yet. Ctrl+E on a history row or Ctrl+, → Snippets");
  loop.advance(std::chrono::seconds(1));
  EXPECT_EQ(spoken.back(), view.status);
  // Outside the snippet view a change only redraws the pills.
  view.press(PanelCommand::toggleSnippets());
  deliverAll();
  snippets = {transform::Snippet{Uuid{}, "Greeting", "Hello"}};
  controller->snippetsChanged();
  EXPECT_EQ(view.pills.back().title, "Snippets");
}

TEST_F(PanelControllerTest, APinnedRowSaysSoAndAStaleRefusalGoesWhenTheMarksChange) {
  items[1].pinned = true;
  items[2].pinned = true;
  items[1].source = std::make_shared<const PanelRow::Source>("org.b", std::string("App B"));
  open();
  EXPECT_EQ(view.rows()[1].subtitle, "App B · pinned");
  EXPECT_EQ(view.rows()[2].subtitle, "pinned");
  EXPECT_EQ(view.rows()[0].subtitle, std::nullopt);
  // Ctrl+D with one mark is refused; marking a second row brings the list's line back.
  view.commandClick(0);
  EXPECT_TRUE(view.pressKey(PanelKey::d, EventFlags::command));
  EXPECT_EQ(view.status, "Mark exactly two text entries");
  view.commandClick(1);
  EXPECT_EQ(view.status, "60 · Ctrl+/ help");
}

TEST_F(PanelControllerTest, ThePanelOpensAtTheSizeItWasLeftAtInTheLastRun) {
  std::optional<ScreenRect> kept = ScreenRect{0, 0, 420, 600};
  controller->providers().savedSize = [&] { return kept; };
  controller->providers().saveSize = [&](const ScreenRect& frame) { kept = frame; };
  open();
  ASSERT_EQ(view.presentedAt.size(), 1u);
  EXPECT_EQ(view.presentedAt.back()->width, 420);
  EXPECT_EQ(view.presentedAt.back()->height, 600);
  view.size = ScreenRect{0, 0, 500, 300};
  controller->dismiss(ClipboardPanelController::DismissReason::escape);
  EXPECT_EQ(kept->width, 500);
  EXPECT_EQ(kept->height, 300);
}

TEST(PanelFrameMemoryTest, KeepsASizeAndReadsNothingItCannotUse) {
  auto store = std::make_shared<InMemorySettings>();
  PanelFrameMemory memory(store, ClipboardPanelController::frameAutosaveName);
  EXPECT_FALSE(memory.size());
  memory.keep(ScreenRect{40, 50, 420.5, 600});
  ASSERT_TRUE(memory.size());
  EXPECT_EQ(*memory.size(), (ScreenRect{0, 0, 420.5, 600}));
  EXPECT_TRUE(store->data("MorveltClipboardPanel"));
  for (const char* stored : {"{\"width\": 100, \"height\": 600}", "{\"width\": \"wide\", \"height\": 600}", "[1, 2]",
                             "not json", "{\"width\": 1e308, \"height\": 600}"}) {
    store->set(std::string(stored), "MorveltClipboardPanel");
    EXPECT_FALSE(memory.size()) << stored;
  }
}

// MARK: Texts

TEST_F(PanelControllerTest, StatusLinesAndHintsInEnglishAndUkrainian) {
  PanelModel model;
  model.knownSources = {{"org.a", "Safari"}};
  EXPECT_EQ(ClipboardPanelController::statusLine(model, std::nullopt, false), "empty");
  model.query = "x";
  EXPECT_EQ(ClipboardPanelController::statusLine(model, std::nullopt, false), "nothing found");
  model.rows = {panelRow("a", clip::ClipKind::image, 1)};
  model.filter = PanelTypeFilter::image;
  EXPECT_EQ(ClipboardPanelController::statusLine(model, std::string("org.a"), false),
            "1 · images · Safari · Ctrl+/ help");
  EXPECT_EQ(ClipboardPanelController::statusLine(model, std::string("org.gone"), true), "1+ · images · Ctrl+/ help");
  EXPECT_EQ(ClipboardPanelController::pasteHint(0), "Ctrl+1");
  EXPECT_EQ(ClipboardPanelController::pasteHint(8), "Ctrl+9");
  EXPECT_FALSE(ClipboardPanelController::pasteHint(9));
  {
    morvelt::test::UkrainianMessages uk;
    ASSERT_TRUE(uk.ok());
    EXPECT_EQ(ClipboardPanelController::statusLine(model, std::string("org.a"), true),
              "1+ · зображення · Safari · Ctrl+/ — довідка");
    model.rows.clear();
    EXPECT_EQ(ClipboardPanelController::statusLine(model, std::nullopt, false), "нічого не знайдено");
    model.query.clear();
    EXPECT_EQ(ClipboardPanelController::statusLine(model, std::nullopt, false), "порожньо");
    EXPECT_EQ(ClipboardPanelController::rowActions(false).front().first, "Вставити");
  }
}

// MARK: Cards

TEST_F(PanelControllerTest, CardsTakeTheKeysWhileTheyShow) {
  open();
  controller->handle(PanelCommand::showKeyboardHelp());
  ASSERT_TRUE(view.overlay);
  EXPECT_EQ(view.overlay->title, "Panel keys");
  EXPECT_EQ(view.overlay->hint, "Esc — close");
  EXPECT_EQ(view.overlay->rows.front(), (PanelOverlay::Row{"↩", "Paste"}));
  EXPECT_EQ(view.overlay->rows[1], (PanelOverlay::Row{"Ctrl+↩", "Paste as plain text"}));
  EXPECT_EQ(spoken.back(), "Keyboard help. Escape to close");
  // Keys go to the card: the list stays, a paste by number is taken and does nothing.
  EXPECT_TRUE(controller->handle(PanelCommand::moveSelection(1)));
  EXPECT_TRUE(controller->handle(PanelCommand::pasteIndex(3)));
  EXPECT_EQ(controller->model().selection, 0);
  EXPECT_TRUE(calls.empty());
  // Ctrl+click does not mark under a card.
  view.commandClick(2);
  EXPECT_TRUE(controller->model().marks.empty());
  EXPECT_TRUE(controller->handle(PanelCommand::quickLook()));
  EXPECT_FALSE(view.overlay);

  // A result card pastes its own text.
  PanelOverlay result;
  result.title = "Upper case";
  controller->raise(result, {ClipboardPanelController::OpenOverlay::Kind::transformResult, "HELLO"});
  EXPECT_TRUE(controller->handle(PanelCommand::pastePlain()));
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(controller->handle(PanelCommand::pasteSelected()));
  EXPECT_EQ(calls, std::vector<std::string>{"pasteText HELLO"});
  EXPECT_FALSE(view.visible);
  EXPECT_FALSE(view.overlay);
}

TEST_F(PanelControllerTest, PreviewsOfEveryKindAndFromTheMenu) {
  open();
  struct Case {
    ClipboardService::Preview preview;
    PanelOverlay::Body body;
    std::string text;
  };
  const std::vector<Case> cases = {
      {ClipboardService::Preview::ofText("hello"), PanelOverlay::Body::text, "hello"},
      {ClipboardService::Preview::ofImage(clip::Bytes{1, 2}), PanelOverlay::Body::image, "content unavailable"},
      {ClipboardService::Preview::ofOther("public.pdf", 2048), PanelOverlay::Body::label, "public.pdf · 2048 B"},
      {ClipboardService::Preview::unavailable(), PanelOverlay::Body::label, "content unavailable"},
  };
  for (const auto& c : cases) {
    controller->showPreview(c.preview);
    ASSERT_TRUE(view.overlay);
    EXPECT_EQ(view.overlay->body, c.body);
    EXPECT_EQ(view.overlay->text, c.text);
    controller->showPreview(ClipboardService::Preview::ofText("ignored while a card shows"));
    EXPECT_EQ(view.overlay->text, c.text);
    controller->hideHelp();
  }
  // "View in full" from the menu with the panel hidden: it opens, selects the row, then shows.
  controller->dismiss(Reason::escape);
  controller->showFullPreview("t3");
  loop.runPending();
  ASSERT_TRUE(view.overlay);
  EXPECT_TRUE(view.visible);
  EXPECT_EQ(view.overlay->text, "text of t3");
  EXPECT_EQ(controller->model().selection, 3);
}

// MARK: Timed work

TEST_F(PanelControllerTest, TimedWorkAnswersInTimeGivesUpAtItsDeadlineAndStopsWithItsCard) {
  using namespace std::chrono_literals;
  PanelWorker& worker = controller->worker();
  // Waits in real time for the worker thread, running what it posts (and no timer: the test
  // moves the loop's clock itself).
  auto waitReal = [&](const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < end) {
      loop.runPending();
      if (done()) return true;
      std::this_thread::sleep_for(1ms);
    }
    return done();
  };
  std::vector<std::optional<int>> answers;
  auto record = [&](std::optional<int> value) { answers.push_back(value); };

  // In time: the value; the later deadline does nothing.
  worker.run<int>(
      PanelWorker::limit, [](const PanelWorker::Stop&) { return 7; }, record);
  ASSERT_TRUE(waitReal([&] { return worker.onThread() == 0; }));
  loop.runPending();
  loop.advance(300ms);
  EXPECT_EQ(answers, (std::vector<std::optional<int>>{7}));

  // Past its deadline: nothing, and the work is told to stop.
  answers.clear();
  std::atomic<bool> running{false};
  std::atomic<bool> sawStop{false};
  worker.run<int>(
      2s,
      [&](const PanelWorker::Stop& stop) {
        running = true;
        while (!stop.requested()) std::this_thread::sleep_for(1ms);
        sawStop = true;
        return 1;
      },
      record);
  ASSERT_TRUE(waitReal([&] { return running.load(); }));
  loop.advance(2s);
  EXPECT_EQ(answers, (std::vector<std::optional<int>>{std::nullopt}));
  ASSERT_TRUE(waitReal([&] { return worker.onThread() == 0; }));
  EXPECT_TRUE(sawStop);

  // A card's work stops when its card closes, and when the panel does; it never answers.
  open();
  for (auto close : std::vector<std::function<void()>>{[&] { controller->hideHelp(); },
                                                       [&] { controller->dismiss(Reason::escape); }}) {
    answers.clear();
    controller->showHelp();
    std::atomic<bool> started{false};
    worker.run<int>(
        10s,
        [&](const PanelWorker::Stop& stop) {
          started = true;
          while (!stop.requested()) std::this_thread::sleep_for(1ms);
          return 2;
        },
        record);
    // A second piece queued behind it never starts.
    std::atomic<bool> secondRan{false};
    worker.run<int>(
        10s,
        [&](const PanelWorker::Stop&) {
          secondRan = true;
          return 3;
        },
        record);
    ASSERT_TRUE(waitReal([&] { return started.load(); }));
    EXPECT_EQ(worker.pending(), 2u);
    close();
    EXPECT_EQ(worker.pending(), 0u);
    ASSERT_TRUE(waitReal([&] { return worker.onThread() == 0; }));
    loop.advance(11s);
    EXPECT_TRUE(answers.empty());
    EXPECT_FALSE(secondRan);
  }
}

}  // namespace
}  // namespace morvelt::app::test
