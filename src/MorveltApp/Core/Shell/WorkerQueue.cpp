#include "MorveltApp/Core/Shell/WorkerQueue.h"

#include <pthread.h>

#include <utility>

#include "Platform/Base/ThreadLedger.h"

namespace morvelt::app {

WorkerQueue::WorkerQueue(std::string label, std::chrono::milliseconds wait)
    : label_(std::move(label)), wait_(wait), state_(std::make_shared<State>()) {
  worker_ = std::thread([state = state_, name = label_] { run(state, name); });
}

WorkerQueue::~WorkerQueue() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  state_->ready.notify_all();
  if (!worker_.joinable()) return;
  // The work still queued or running is waited for a while: a worker left running while the
  // process ends would close databases under the libraries' own exit handlers.
  bool exited = false;
  {
    std::unique_lock lock(state_->mutex);
    exited = state_->finished.wait_for(lock, wait_, [&] { return state_->exited; });
  }
  // Work that is still not done may be stuck (a database that does not answer): the worker
  // holds its own share of the state and ends once the queue is empty.
  if (exited) {
    worker_.join();
  } else {
    worker_.detach();
  }
}

void WorkerQueue::async(Work work) {
  {
    std::lock_guard lock(state_->mutex);
    state_->work.push_back(std::move(work));
  }
  state_->ready.notify_one();
}

std::shared_ptr<const std::atomic<bool>> WorkerQueue::drain(Work last) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  async([done, last = std::move(last)] {
    if (last) last();
    done->store(true);
  });
  return done;
}

std::size_t WorkerQueue::pending() const {
  std::lock_guard lock(state_->mutex);
  return state_->work.size() + state_->running;
}

void WorkerQueue::run(const std::shared_ptr<State>& state, const std::string& label) {
  // Thread names are limited to 15 bytes; the end of the label is the distinctive part.
  const std::string name = label.size() > 15 ? label.substr(label.size() - 15) : label;
  pthread_setname_np(pthread_self(), name.c_str());
  for (;;) {
    Work next;
    {
      std::unique_lock lock(state->mutex);
      state->ready.wait(lock, [&] { return state->stopping || !state->work.empty(); });
      if (state->work.empty()) {
        state->exited = true;
        state->finished.notify_all();
        return;
      }
      next = std::move(state->work.front());
      state->work.pop_front();
      ++state->running;
    }
    {
      // A piece still running when the owner has let the worker go keeps exit's teardown away.
      ThreadLedger::Busy busy;
      if (next) next();
      // What the work held goes before it counts as done.
      next = nullptr;
    }
    {
      std::lock_guard lock(state->mutex);
      --state->running;
    }
  }
}

}  // namespace morvelt::app
