#pragma once
// A named serial queue: one worker thread running submitted work in FIFO order.

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>

namespace morvelt {

class SerialQueue {
 public:
  explicit SerialQueue(std::string label);
  ~SerialQueue();  // finishes queued work, then joins
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  [[nodiscard]] const std::string& label() const noexcept { return label_; }

  // Queues work; never blocks the caller.
  void async(std::function<void()> work);

  // Runs work on the queue and waits for its result. Must not be called from the queue itself.
  template <class F>
  auto sync(F&& work) -> decltype(work()) {
    using R = decltype(work());
    std::packaged_task<R()> task(std::forward<F>(work));
    auto result = task.get_future();
    async([&task] { task(); });
    return result.get();
  }

  // Whether the calling thread is this queue's worker.
  [[nodiscard]] bool isCurrent() const noexcept;

 private:
  void run();

  std::string label_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> work_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace morvelt
