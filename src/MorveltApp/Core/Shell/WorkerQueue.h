#pragma once
// A named serial queue for the application's background work: the rules write chain and the
// engine's loading steps. Work runs on one worker thread in the order it was queued, each
// piece after the previous one has finished. Unlike a plain serial queue its owner never
// waits long for work that got stuck: when it goes away with work still queued or running, it
// waits at most `finishWait` for the worker, then leaves it to finish on its own (the process
// is usually ending by then), so shutdown keeps its bounded waits. A piece counts busy in the
// `ThreadLedger` while it runs, so the process never ends through exit's teardown under it;
// what the work uses must outlive it (see DesktopApplication).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace morvelt::app {

class WorkerQueue {
 public:
  using Work = std::function<void()>;

  // How long the owner going away waits for work still queued or running, unless it says
  // otherwise: a queue whose work leaves nothing to finish (a keyring's read) waits for none.
  static constexpr std::chrono::milliseconds finishWait{2000};

  explicit WorkerQueue(std::string label, std::chrono::milliseconds wait = finishWait);
  ~WorkerQueue();
  WorkerQueue(const WorkerQueue&) = delete;
  WorkerQueue& operator=(const WorkerQueue&) = delete;

  [[nodiscard]] const std::string& label() const noexcept { return label_; }

  // Queues work after everything queued before it; any thread, never blocks.
  void async(Work work);
  // A flag that turns true once everything queued so far, and then `last`, has run.
  [[nodiscard]] std::shared_ptr<const std::atomic<bool>> drain(Work last = {});
  // Pieces of work queued or running.
  [[nodiscard]] std::size_t pending() const;

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<Work> work;
    std::size_t running = 0;
    bool stopping = false;
    // The worker has run its last piece and let go of it.
    bool exited = false;
    std::condition_variable finished;
  };
  static void run(const std::shared_ptr<State>& state, const std::string& label);

  std::string label_;
  std::chrono::milliseconds wait_;
  std::shared_ptr<State> state_;
  std::thread worker_;
};

}  // namespace morvelt::app
