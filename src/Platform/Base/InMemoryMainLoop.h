#pragma once
// A main loop that runs only when told to, on a clock of its own: tests post work, then run
// what is due. Posting is safe from any thread; running happens on the thread that calls
// runPending/advance/runUntil, which counts as the main thread.

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "Platform/Base/MainLoop.h"

namespace morvelt {

class InMemoryMainLoop final : public MainLoop {
 public:
  InMemoryMainLoop();

  void post(Task task) override;
  Registration after(std::chrono::milliseconds delay, Task task) override;
  Registration every(std::chrono::milliseconds interval, Task task) override;
  // Runs pending tasks and due timers; while `done` is false and timers are waiting, moves the
  // loop's clock to the next one (never past `timeout`). Threads that post from elsewhere are
  // waited for in real time, a millisecond at a time, up to the timeout.
  bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) override;
  [[nodiscard]] bool isMainThread() const override;

  // Runs every posted task, including those the tasks post, and the timers already due;
  // how many ran.
  std::size_t runPending();
  // Moves the loop's clock forward, firing timers in their order as it passes them, and runs
  // posted work between them.
  void advance(std::chrono::milliseconds by);
  // The loop's own clock, from 0 at creation.
  [[nodiscard]] std::chrono::milliseconds now() const;
  // Timers waiting to fire.
  [[nodiscard]] std::size_t pendingTimers() const;
  // The thread that counts as the main thread (the creating one by default).
  void adoptCurrentThread();

 private:
  struct Timer {
    std::chrono::milliseconds due;
    std::chrono::milliseconds interval;  // 0 for a one-shot timer
    std::shared_ptr<Task> task;
  };
  Registration schedule(std::chrono::milliseconds delay, std::chrono::milliseconds interval, Task task);
  bool runOneTask();
  bool fireDueTimer();

  mutable std::mutex mutex_;
  std::deque<Task> tasks_;
  std::multimap<std::pair<std::chrono::milliseconds, std::uint64_t>, Timer> timers_;
  std::uint64_t nextTimerID_ = 0;
  std::chrono::milliseconds now_{0};
  std::thread::id mainThread_;
};

}  // namespace morvelt
