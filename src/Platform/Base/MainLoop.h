#pragma once
// The application's main thread as the engines and the application core see it: tasks posted
// to it run there one after another, in the order posted; timers fire there. The Linux
// application runs it on Qt's event loop; tests run it by hand (InMemoryMainLoop).

#include <chrono>
#include <functional>

#include "Platform/Base/Registration.h"

namespace morvelt {

class MainLoop {
 public:
  using Task = std::function<void()>;

  virtual ~MainLoop() = default;

  // Queues a task after every task posted before it; any thread, never blocks.
  virtual void post(Task task) = 0;
  // Runs a task once on the main thread after `delay`; dropping or resetting the handle first
  // cancels it. Main thread only.
  virtual Registration after(std::chrono::milliseconds delay, Task task) = 0;
  // Runs a task on the main thread every `interval` until the handle is dropped. Main thread only.
  virtual Registration every(std::chrono::milliseconds interval, Task task) = 0;
  // Keeps running main-thread work (posted tasks, due timers) until `done` answers true or
  // `timeout` has passed; whether `done` answered true. Main thread only; for the bounded
  // waits of shutdown, whose completions are themselves posted to the main thread.
  virtual bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) = 0;
  // Whether the caller runs on the main thread.
  [[nodiscard]] virtual bool isMainThread() const = 0;
};

}  // namespace morvelt
