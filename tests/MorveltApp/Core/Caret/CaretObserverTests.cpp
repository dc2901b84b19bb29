// The caret observer: accessibility events to the five events, on the main loop, one process
// at a time.

#include <gtest/gtest.h>

#include "MorveltApp/Core/Caret/CaretObserver.h"
#include "Platform/Accessibility/InMemoryCaretEventSource.h"
#include "Platform/Base/InMemoryMainLoop.h"

namespace morvelt::app {
namespace {

using Event = CaretObserver::Event;
using Reason = CorrectionHUDController::DismissReason;

TEST(CaretObserver, TurnsAccessibilityEventsIntoItsFiveEvents) {
  // Each row holds the accessibility event's name, the event the handler should get and the reason
  // that event gives for dismissal. The last two are empty for a name the observer ignores.
  const std::tuple<std::string_view, std::optional<Event>, std::optional<Reason>> rows[] = {
      {"object:text-caret-moved", Event::selectedTextChanged, Reason::caretMoved},
      {"object:text-selection-changed", Event::selectedTextChanged, Reason::caretMoved},
      {"object:state-changed:focused", Event::focusedElementChanged, Reason::focusChanged},
      {"object:text-changed:insert", Event::valueChanged, Reason::caretMoved},
      {"object:text-changed:delete", Event::valueChanged, Reason::caretMoved},
      {"object:bounds-changed", Event::windowMoved, Reason::caretMoved},
      {"window:activate", Event::focusedWindowChanged, Reason::appSwitched},
      {"window:deactivate", Event::focusedWindowChanged, Reason::appSwitched},
      {"object:property-change:accessible-name", std::nullopt, std::nullopt},
  };
  // This loop runs its tasks when the test says so, which lets the test look at the moment between
  // an event's arrival and its delivery.
  InMemoryMainLoop loop;
  InMemoryCaretEventSource source;
  CaretObserver observer(loop, source);
  std::vector<Event> seen;
  observer.start(9, [&](Event e) { seen.push_back(e); });
  for (const auto& [name, event, reason] : rows) {
    // The handler appends to one list for the whole table, so the list is emptied before each
    // name.
    seen.clear();
    source.emit(9, name);
    EXPECT_TRUE(seen.empty()) << "delivered on the main loop";
    loop.runPending();
    // An ignored name has neither event nor reason, and reading through the empty optionals would
    // be undefined, so the two kinds of row are checked apart.
    if (event) {
      EXPECT_EQ(seen, std::vector<Event>{*event}) << name;
      EXPECT_EQ(CaretObserver::reason(*event), *reason) << name;
    } else {
      EXPECT_TRUE(seen.empty()) << name;
    }
  }
}

TEST(CaretObserver, WatchesOneProcessAtATimeAndDropsWhatAnEndedWatchSent) {
  InMemoryMainLoop loop;
  InMemoryCaretEventSource source;
  CaretObserver observer(loop, source);
  std::vector<std::string> seen;
  // The prefix tells which watch's handler ran, since both write to the same list.
  observer.start(1, [&](Event e) { seen.push_back("first " + std::string(rawName(e))); });
  source.emit(1, "window:activate");  // still queued when the next watch starts
  // Starting a second watch without a stop must end the first one, including the delivery it still
  // has in the queue.
  observer.start(2, [&](Event e) { seen.push_back("second " + std::string(rawName(e))); });
  EXPECT_EQ(source.active(), 1U);
  // The source returns how many listeners it reached, and 0 shows that the old ones were removed,
  // not just muted.
  EXPECT_EQ(source.emit(1, "object:text-caret-moved"), 0) << "the first watch's listeners are gone";
  source.emit(2, "object:text-caret-moved");
  loop.runPending();
  // One entry is expected: the activation queued under the first watch has reached neither
  // handler.
  EXPECT_EQ(seen, std::vector<std::string>{"second selectedTextChanged"});

  observer.stop();
  // A second stop must do no harm and leave the observer watching nothing.
  observer.stop();
  EXPECT_EQ(source.active(), 0U);
  EXPECT_EQ(observer.watching(), std::nullopt);
  // This calls the observer directly, past the source, so it is the observer's own state after
  // stop that is tested here.
  observer.fire("window:activate");
  EXPECT_EQ(seen.size(), 1U) << "no handler after stop";
}

TEST(CaretObserver, AHandlerMayStopTheObserver) {
  InMemoryMainLoop loop;
  InMemoryCaretEventSource source;
  CaretObserver observer(loop, source);
  int calls = 0;
  observer.start(3, [&](Event) {
    ++calls;
    // The handler ends the watch while it is itself being called, so the observer must not depend
    // on the stored handler surviving the call.
    observer.stop();
  });
  source.emit(3, "object:text-caret-moved");
  // Both events are queued before the loop runs. The first delivery stops the observer, so the
  // second finds its watch ended and the count stays at 1.
  source.emit(3, "object:text-caret-moved");
  loop.runPending();
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace morvelt::app
