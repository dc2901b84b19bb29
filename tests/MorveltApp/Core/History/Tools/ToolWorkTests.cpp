/*
 * Checks how ToolWork runs a job on its own thread and brings the answer back. The value is posted
 * to the main loop and reaches the callback when the loop runs, while a deadline on the loop's
 * clock, a dropped handle or the end of the runner cancels the job through its atomic flag.
 * Threads run in real time but the loop's time is advanced by hand, so the tests first wait for
 * workStarted or threadsEnd and then drive the loop.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "MorveltApp/Core/History/Tools/ToolWork.h"
#include "Platform/Base/InMemoryMainLoop.h"
#include "support/Eventually.h"

using namespace morvelt;
using namespace morvelt::app;
using namespace std::chrono_literals;

namespace {

class ToolWorkTest : public ::testing::Test {
 protected:
  // Work that runs until it is cancelled (or a second passes), and says whether it saw the cancel.
  ToolJob<int> stubborn() {
    ToolJob<int> job;
    job.work = [this](const std::atomic<bool>& cancelled) -> std::optional<int> {
      started = true;
      // The limit keeps a lost cancel from hanging the test. Reaching it yields 0 instead of
      // nullopt, so it can't pass for a cancelled run.
      const auto until = std::chrono::steady_clock::now() + 1s;
      while (!cancelled.load() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
      sawCancel = cancelled.load();
      return cancelled.load() ? std::nullopt : std::optional<int>(0);
    };
    return job;
  }
  static ToolJob<int> quick(int value) {
    ToolJob<int> job;
    job.work = [value](const std::atomic<bool>&) { return std::optional<int>(value); };
    return job;
  }
  bool workStarted() {
    return morvelt::testing::eventually([&] { return started.load(); }, 5s);
  }
  bool threadsEnd() {
    return morvelt::testing::eventually([&] { return work.threads() == 0; }, 5s);
  }

  InMemoryMainLoop loop;
  ToolWork work{loop};
  std::vector<std::optional<int>> answers;
  // Both flags are written on the job's thread and read on the test's, hence atomic.
  std::atomic<bool> started{false};
  std::atomic<bool> sawCancel{false};
};

}  // namespace

TEST_F(ToolWorkTest, AnswersTheValueOnTheMainLoopOnce) {
  auto handle = work.start<int>(quick(7), [&](std::optional<int> value) { answers.push_back(value); });
  ASSERT_TRUE(threadsEnd());
  EXPECT_TRUE(answers.empty()) << "answers only through the main loop";
  EXPECT_TRUE(handle.waiting());
  loop.runPending();
  EXPECT_EQ(answers, (std::vector<std::optional<int>>{7}));
  EXPECT_FALSE(handle.waiting());
  // The deadline was dropped with the answer.
  loop.advance(1000ms);
  EXPECT_EQ(answers.size(), 1U);
}

TEST_F(ToolWorkTest, TheDeadlineAnswersNothingAndStopsTheWork) {
  auto handle = work.start<int>(stubborn(), [&](std::optional<int> value) { answers.push_back(value); });
  ASSERT_TRUE(workStarted());
  // The job sets no deadline of its own and gets 250 ms: nothing at 249, nullopt one step later.
  loop.advance(249ms);
  EXPECT_TRUE(answers.empty());
  loop.advance(1ms);
  EXPECT_EQ(answers, (std::vector<std::optional<int>>{std::nullopt}));
  ASSERT_TRUE(threadsEnd());
  EXPECT_TRUE(sawCancel.load());
  loop.runPending();
  EXPECT_EQ(answers.size(), 1U) << "a late value is dropped";
}

TEST_F(ToolWorkTest, ADroppedHandleCancelsTheWorkAndNoAnswerComes) {
  {
    auto handle = work.start<int>(stubborn(), [&](std::optional<int> value) { answers.push_back(value); });
    ASSERT_TRUE(workStarted());
  }
  ASSERT_TRUE(threadsEnd());
  EXPECT_TRUE(sawCancel.load());
  // Well past the 250 ms deadline, which must have gone with the handle or it would answer nullopt
  // here.
  loop.advance(1000ms);
  EXPECT_TRUE(answers.empty());

  // Also after the value was already posted: the answer waiting in the loop is dropped.
  auto handle = work.start<int>(quick(3), [&](std::optional<int> value) { answers.push_back(value); });
  // Once the thread has ended the value is already queued, so the cancel below meets a posted
  // answer and not a running job.
  ASSERT_TRUE(threadsEnd());
  handle.cancel();
  loop.runPending();
  EXPECT_TRUE(answers.empty());
}

TEST_F(ToolWorkTest, AnAnswerMayDropItsOwnHandle) {
  ToolWork::Handle handle;
  handle = work.start<int>(quick(5), [&](std::optional<int> value) {
    answers.push_back(value);
    // Replaces the handle while its own callback is still running, so dropping it must not destroy
    // the callback under way.
    handle = ToolWork::Handle();
  });
  ASSERT_TRUE(threadsEnd());
  loop.runPending();
  EXPECT_EQ(answers, (std::vector<std::optional<int>>{5}));
}

TEST_F(ToolWorkTest, DestroyingTheRunnerCancelsAndJoinsItsJobs) {
  auto owned = std::make_unique<ToolWork>(loop);
  auto handle = owned->start<int>(stubborn(), [&](std::optional<int> value) { answers.push_back(value); });
  ASSERT_TRUE(workStarted());
  const auto before = std::chrono::steady_clock::now();
  owned.reset();
  // An uncancelled job would hold the join for about a second, so staying under 500 ms shows that
  // it was told to stop and not waited out.
  EXPECT_LT(std::chrono::steady_clock::now() - before, 500ms);
  EXPECT_TRUE(sawCancel.load());
  loop.advance(1000ms);
  EXPECT_TRUE(answers.empty());
}
