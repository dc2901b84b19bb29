// Observers notified from a facility's own thread: once a registration is undone the observer
// neither runs nor is running.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <thread>

#include "Platform/Base/ObserverList.h"

namespace morvelt {
namespace {

TEST(ObserverList, UndoingWaitsForACallUnderWayOnAnotherThread) {
  ObserverList<int> list;
  std::promise<void> entered;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> finished{false};
  std::atomic<int> calls{0};
  Registration registration = list.add([&](int) {
    if (++calls == 1) {
      entered.set_value();
      released.wait();
    }
    finished = true;
  });

  std::thread notifier([&] { list.notify(1); });
  entered.get_future().wait();
  std::atomic<bool> finishedBeforeUndoReturned{false};
  std::thread undoer([&] {
    registration.reset();
    finishedBeforeUndoReturned = finished.load();
  });
  // Give the undo a moment to (wrongly) return while the call is still held.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  release.set_value();
  notifier.join();
  undoer.join();
  EXPECT_TRUE(finishedBeforeUndoReturned);

  list.notify(2);
  EXPECT_EQ(calls.load(), 1);
}

TEST(ObserverList, CallsRunAfterTheUndoAndUndoingFromInsideDoNothing) {
  ObserverList<int> list;
  int seen = 0;
  Registration registration = list.add([&](int value) { seen += value; });
  // Calls handed elsewhere (to the main thread) that run after the undo.
  auto pending = list.calls(5);
  registration.reset();
  for (auto& call : pending) call();
  EXPECT_EQ(seen, 0);

  // An observer may undo its own registration while it runs.
  std::optional<Registration> self;
  int selfCalls = 0;
  self = list.add([&](int) {
    ++selfCalls;
    self->reset();
  });
  list.notify(1);
  list.notify(1);
  EXPECT_EQ(selfCalls, 1);
}

}  // namespace
}  // namespace morvelt
