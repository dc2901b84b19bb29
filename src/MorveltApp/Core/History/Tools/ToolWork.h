#pragma once
// Runs the history panel's heavy work (inspection, inspector fixes, comparison) off the main
// thread under a deadline. `start` hands a job to a worker thread of its own and answers on
// the main thread, through the main loop, exactly once: with the job's value when it finished
// first, with nothing when the deadline came first. The returned handle stands for the wait:
// dropping it (the overlay closed, the panel went away) cancels the job, and no answer comes.
// A deadline or a cancel also sets the job's cancel flag, so the work stops at its next check
// instead of running on for nothing.
//
// `start`, the answers and the handles belong to the main thread. Destroying the ToolWork
// cancels every job and waits for their threads, which end at their next check.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "MorveltApp/Core/History/Tools/ToolJob.h"
#include "Platform/Base/MainLoop.h"
#include "Platform/Base/Registration.h"

namespace morvelt::app {

class ToolWork {
  struct Job;

 public:
  // The wait for one job. Main thread; dropping it cancels the job.
  class [[nodiscard]] Handle {
   public:
    Handle() = default;
    Handle(Handle&&) noexcept = default;
    Handle& operator=(Handle&& other) noexcept;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { cancel(); }

    // Stops waiting: no answer comes, and the work is asked to stop.
    void cancel();
    // Whether an answer is still to come.
    [[nodiscard]] bool waiting() const noexcept;

   private:
    friend class ToolWork;
    explicit Handle(std::shared_ptr<Job> job) : job_(std::move(job)) {}
    std::shared_ptr<Job> job_;
  };

  explicit ToolWork(MainLoop& loop);
  ~ToolWork();
  ToolWork(const ToolWork&) = delete;
  ToolWork& operator=(const ToolWork&) = delete;

  // Starts the job; `answer` runs on the main thread with its value, or with nothing when the
  // deadline passed first (or the work gave up). Main thread.
  template <class Value>
  Handle start(ToolJob<Value> job, std::function<void(std::optional<Value>)> answer) {
    auto slot = std::make_shared<std::optional<Value>>();
    auto work = [work = std::move(job.work), slot](const std::atomic<bool>& cancelled) {
      if (!cancelled.load()) *slot = work(cancelled);
    };
    // The answer gets the value once; the slot is emptied as it is handed over.
    auto deliver = [slot, answer = std::move(answer)](bool finished) {
      std::optional<Value> value;
      if (finished) value = std::move(*slot);
      slot->reset();
      answer(std::move(value));
    };
    return launch(std::move(work), std::move(deliver), job.deadline);
  }

  // Worker threads that have not ended yet (a cancelled job's thread ends at its next check).
  [[nodiscard]] std::size_t threads() const;

 private:
  struct Job {
    std::atomic<bool> cancelled{false};
    std::atomic<bool> ended{false};
    // Main thread only.
    bool answered = false;
    std::function<void(bool finished)> deliver;
    Registration deadline;
  };
  struct Worker {
    std::shared_ptr<Job> job;
    std::thread thread;
  };

  Handle launch(std::function<void(const std::atomic<bool>&)> work, std::function<void(bool)> deliver,
                std::chrono::milliseconds deadline);
  // Answers a job once; later calls do nothing.
  static void answer(const std::shared_ptr<Job>& job, bool finished);
  static void abandon(const std::shared_ptr<Job>& job);
  // Joins the threads whose work has ended.
  void reap();

  MainLoop& loop_;
  std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
  mutable std::mutex mutex_;
  std::vector<Worker> workers_;
};

}  // namespace morvelt::app
