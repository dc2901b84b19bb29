/*
 * Keeps posted tasks in a queue and timers in a map sorted by due time, and runs both only on the
 * thread that calls in. Its clock is a plain number that moves only in advance and runUntil, which
 * step it from one due time to the next and drain the work at each stop. One mutex guards all
 * state and is released before a task runs.
 */
#include "Platform/Base/InMemoryMainLoop.h"

#include <utility>

namespace morvelt {

InMemoryMainLoop::InMemoryMainLoop() : mainThread_(std::this_thread::get_id()) {}

void InMemoryMainLoop::post(Task task) {
  std::lock_guard lock(mutex_);
  tasks_.push_back(std::move(task));
}

Registration InMemoryMainLoop::after(std::chrono::milliseconds delay, Task task) {
  return schedule(delay, std::chrono::milliseconds(0), std::move(task));
}

Registration InMemoryMainLoop::every(std::chrono::milliseconds interval, Task task) {
  // A zero interval marks a one-shot timer in schedule, so a repeating one gets at least 1 ms.
  if (interval <= std::chrono::milliseconds(0)) interval = std::chrono::milliseconds(1);
  return schedule(interval, interval, std::move(task));
}

Registration InMemoryMainLoop::schedule(std::chrono::milliseconds delay, std::chrono::milliseconds interval,
                                        Task task) {
  std::lock_guard lock(mutex_);
  const std::uint64_t id = nextTimerID_++;
  const auto due = now_ + std::max(delay, std::chrono::milliseconds(0));
  // Keyed by due time, then id: timers due at the same moment fire in the order they were made.
  timers_.emplace(std::make_pair(due, id), Timer{due, interval, std::make_shared<Task>(std::move(task))});
  return Registration([this, id] {
    std::lock_guard undoLock(mutex_);
    // Searched by id because a repeating timer's due time changes with each firing; a one-shot
    // timer that has fired is simply not found.
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
      if (it->first.second == id) {
        timers_.erase(it);
        break;
      }
    }
  });
}

bool InMemoryMainLoop::runOneTask() {
  Task task;
  {
    std::lock_guard lock(mutex_);
    if (tasks_.empty()) return false;
    task = std::move(tasks_.front());
    tasks_.pop_front();
  }
  // Run without the lock, since the task may itself post or set timers. An empty task is skipped
  // but still counts as run.
  if (task) task();
  return true;
}

bool InMemoryMainLoop::fireDueTimer() {
  std::shared_ptr<Task> task;
  {
    std::lock_guard lock(mutex_);
    if (timers_.empty() || timers_.begin()->first.first > now_) return false;
    const auto key = timers_.begin()->first;
    Timer timer = timers_.begin()->second;
    timers_.erase(timers_.begin());
    // Sharing the task keeps it alive if it cancels its own timer while running.
    task = timer.task;
    if (timer.interval > std::chrono::milliseconds(0)) {
      // A repeating timer keeps its identity (so its handle still cancels it) and its pace.
      timer.due += timer.interval;
      timers_.emplace(std::make_pair(timer.due, key.second), std::move(timer));
    }
  }
  if (task && *task) (*task)();
  return true;
}

std::size_t InMemoryMainLoop::runPending() {
  std::size_t ran = 0;
  while (runOneTask() || fireDueTimer()) ++ran;
  return ran;
}

// With a 10 ms repeating timer set at 0, advancing by 25 fires it at 10 and 20, then leaves the
// clock at 25 and the next firing at 30.
void InMemoryMainLoop::advance(std::chrono::milliseconds by) {
  std::chrono::milliseconds target;
  {
    std::lock_guard lock(mutex_);
    target = now_ + by;
  }
  runPending();
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (timers_.empty() || timers_.begin()->first.first > target) {
        now_ = target;
        break;
      }
      now_ = std::max(now_, timers_.begin()->first.first);
    }
    runPending();
  }
  runPending();
}

bool InMemoryMainLoop::runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto realDeadline = std::chrono::steady_clock::now() + timeout;
  std::chrono::milliseconds virtualDeadline;
  {
    std::lock_guard lock(mutex_);
    virtualDeadline = now_ + timeout;
  }
  for (;;) {
    runPending();
    if (done()) return true;
    bool timerAhead = false;
    {
      std::lock_guard lock(mutex_);
      if (!timers_.empty() && timers_.begin()->first.first <= virtualDeadline) {
        // Jumps straight to the timer without real waiting; only when none falls within the
        // timeout does the loop sleep.
        now_ = std::max(now_, timers_.begin()->first.first);
        timerAhead = true;
      }
    }
    if (timerAhead) continue;
    if (std::chrono::steady_clock::now() >= realDeadline) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

bool InMemoryMainLoop::isMainThread() const {
  std::lock_guard lock(mutex_);
  return std::this_thread::get_id() == mainThread_;
}

std::chrono::milliseconds InMemoryMainLoop::now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

std::size_t InMemoryMainLoop::pendingTimers() const {
  std::lock_guard lock(mutex_);
  return timers_.size();
}

void InMemoryMainLoop::adoptCurrentThread() {
  std::lock_guard lock(mutex_);
  mainThread_ = std::this_thread::get_id();
}

}  // namespace morvelt
