#pragma once
// The history panel's timed worker: heavy text work of the panel's cards (inspection, fixes,
// comparison) runs on a thread of its own, one piece at a time, and answers on the main thread
// with its value, or with nothing when its time limit passed first. The work is told to stop
// (through the `Stop` it is handed) when its time is up and whenever the card it serves goes
// (`cancelAll`), so nothing keeps a core busy for an answer nobody will see: a cancelled piece
// never answers, and a piece still queued when it is cancelled never starts.
//
// Work must look at its `Stop` often (a regular expression does through RegexGuard, a loop
// between steps) and return promptly once it is requested. Main thread, except the work.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Platform/Base/MainLoop.h"
#include "Platform/Base/Registration.h"
#include "Platform/Base/SerialQueue.h"

namespace morvelt::app {

class PanelWorker {
 public:
  using Clock = std::chrono::steady_clock;
  // Every card's time limit.
  static constexpr std::chrono::milliseconds limit{250};

  // What a piece of work looks at to know it should stop.
  struct Stop {
    const std::atomic<bool>* flag = nullptr;
    Clock::time_point deadline = Clock::time_point::max();
    [[nodiscard]] bool requested() const noexcept {
      return (flag != nullptr && flag->load(std::memory_order_relaxed)) || Clock::now() >= deadline;
    }
  };

  explicit PanelWorker(MainLoop& loop);
  // Cancels every piece, then waits for the one running to return.
  ~PanelWorker();
  PanelWorker(const PanelWorker&) = delete;
  PanelWorker& operator=(const PanelWorker&) = delete;

  // Runs `work` off the main thread; `reply` gets its value, or nothing when `within` passed
  // first (the work is then told to stop and its late value dropped). Never called after a
  // cancel.
  template <class T>
  void run(std::chrono::milliseconds within, std::function<T(const Stop&)> work,
           std::function<void(std::optional<T>)> reply);

  // Tells every piece in flight to stop and drops its answer.
  void cancelAll();
  // Pieces queued or running that were not told to stop yet, and pieces still on the worker
  // thread (told to stop or not).
  [[nodiscard]] std::size_t pending() const noexcept;
  [[nodiscard]] std::size_t onThread() const noexcept { return onThread_->load(); }

 private:
  struct Job {
    std::atomic<bool> stop{false};
    bool answered = false;  // main thread only
    Clock::time_point deadline;
    Registration timer;
  };
  std::shared_ptr<Job> begin(std::chrono::milliseconds within);
  // Claims the job's one answer on the main thread; false when it was answered or cancelled.
  bool claim(const std::shared_ptr<Job>& job);

  MainLoop& loop_;
  std::vector<std::weak_ptr<Job>> jobs_;
  std::shared_ptr<std::atomic<std::size_t>> onThread_ = std::make_shared<std::atomic<std::size_t>>(0);
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  SerialQueue queue_{"com.morvelt.panel.work"};  // last: joined first
};

template <class T>
void PanelWorker::run(std::chrono::milliseconds within, std::function<T(const Stop&)> work,
                      std::function<void(std::optional<T>)> reply) {
  auto job = begin(within);
  auto shared = std::make_shared<std::function<void(std::optional<T>)>>(std::move(reply));
  const std::weak_ptr<bool> alive = alive_;
  job->timer = loop_.after(within, [this, alive, weakJob = std::weak_ptr<Job>(job), shared] {
    auto j = weakJob.lock();
    if (alive.expired() || !j || !claim(j)) return;
    j->stop.store(true);
    (*shared)(std::nullopt);
  });
  ++*onThread_;
  queue_.async([this, alive, job, work = std::move(work), shared, onThread = onThread_]() mutable {
    struct Leave {
      std::shared_ptr<std::atomic<std::size_t>> count;
      ~Leave() { --*count; }
    } leave{onThread};
    if (job->stop.load()) return;  // cancelled or timed out before it started
    auto value = std::make_shared<T>(work(Stop{&job->stop, job->deadline}));
    if (job->stop.load()) return;
    loop_.post([this, alive, job, value, shared] {
      if (alive.expired() || !claim(job)) return;
      job->timer.reset();
      (*shared)(std::move(*value));
    });
  });
}

}  // namespace morvelt::app
