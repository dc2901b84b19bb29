/*
 * Gives each job its own thread and lets two events race to answer it: the loop's deadline timer
 * and the worker's post. Both end in the same function on the main thread, where a plain flag lets
 * the first one through. Threads only raise their ended flag; joining them is left to the next
 * launch or the destructor.
 */
#include "MorveltApp/Core/History/Tools/ToolWork.h"

#include <pthread.h>

#include <algorithm>

namespace morvelt::app {

ToolWork::Handle& ToolWork::Handle::operator=(Handle&& other) noexcept {
  // Without this test a self-move would cancel the very job the handle holds.
  if (this != &other) {
    cancel();
    job_ = std::move(other.job_);
  }
  return *this;
}

void ToolWork::Handle::cancel() {
  if (auto job = std::exchange(job_, nullptr)) abandon(job);
}

bool ToolWork::Handle::waiting() const noexcept { return job_ != nullptr && !job_->answered; }

ToolWork::ToolWork(MainLoop& loop) : loop_(loop) {}

ToolWork::~ToolWork() {
  alive_->store(false);
  std::vector<Worker> workers;
  {
    std::lock_guard lock(mutex_);
    workers.swap(workers_);
  }
  // Flags all jobs before joining the first, so the threads wind down side by side.
  for (auto& worker : workers) abandon(worker.job);
  for (auto& worker : workers) {
    if (worker.thread.joinable()) worker.thread.join();
  }
}

std::size_t ToolWork::threads() const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(
      std::count_if(workers_.begin(), workers_.end(), [](const Worker& w) { return !w.job->ended.load(); }));
}

ToolWork::Handle ToolWork::launch(std::function<void(const std::atomic<bool>&)> work, std::function<void(bool)> deliver,
                                  std::chrono::milliseconds deadline) {
  reap();
  auto job = std::make_shared<Job>();
  job->deliver = std::move(deliver);
  // The job owns this timer, so a strong pointer in its closure would keep the job alive through
  // itself.
  job->deadline = loop_.after(deadline, [weak = std::weak_ptr<Job>(job)] {
    if (auto held = weak.lock()) {
      // Raised before answering, so work that ends later posts nothing; a post already queued
      // finds the job answered.
      held->cancelled.store(true);
      answer(held, false);
    }
  });
  std::thread thread([job, work = std::move(work), alive = alive_, &loop = loop_]() mutable {
    pthread_setname_np(pthread_self(), "morvelt.tools");
    try {
      work(job->cancelled);
    } catch (...) {
      // A job that failed answers nothing, as if its time had run out.
    }
    // The owner joins this thread before it goes, so the loop is still there while it lives.
    if (alive->load() && !job->cancelled.load()) loop.post([job] { answer(job, true); });
    job->ended.store(true);
  });
  {
    std::lock_guard lock(mutex_);
    workers_.push_back(Worker{job, std::move(thread)});
  }
  return Handle(job);
}

void ToolWork::answer(const std::shared_ptr<Job>& job, bool finished) {
  if (job->answered) return;
  job->answered = true;
  job->deadline.reset();
  // Moved out first: the answer may drop the handle, and with it this job's closures.
  auto deliver = std::exchange(job->deliver, nullptr);
  if (deliver) deliver(finished);
}

void ToolWork::abandon(const std::shared_ptr<Job>& job) {
  job->cancelled.store(true);
  job->answered = true;
  job->deadline.reset();
  job->deliver = nullptr;
}

void ToolWork::reap() {
  std::vector<Worker> ended;
  {
    std::lock_guard lock(mutex_);
    auto split = std::partition(workers_.begin(), workers_.end(), [](const Worker& w) { return !w.job->ended.load(); });
    std::move(split, workers_.end(), std::back_inserter(ended));
    workers_.erase(split, workers_.end());
  }
  // Ended is the last thing a thread sets, so these joins barely hold up the main thread.
  for (auto& worker : ended) {
    if (worker.thread.joinable()) worker.thread.join();
  }
}

}  // namespace morvelt::app
