#pragma once
// A GLib main loop on a thread of its own (internal to the Linux desktop classes): the D-Bus
// signals a watcher subscribes to while setting up are dispatched on that thread until the
// object goes.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;

namespace morvelt::atspi {

class GLibLoopThread {
 public:
  // Starts the thread: `setUp` runs there with a new context as the thread's default, then
  // the loop runs until the object goes, then `tearDown` runs, still on that thread.
  GLibLoopThread(std::function<void()> setUp, std::function<void()> tearDown);
  // Quits the loop (also one that has not started yet) and waits for the thread.
  ~GLibLoopThread();
  GLibLoopThread(const GLibLoopThread&) = delete;
  // Runs `task` on the loop's thread, after the set-up and in the order of the calls; a task
  // still waiting when the object goes does not run.
  void invoke(std::function<void()> task);
  GLibLoopThread& operator=(const GLibLoopThread&) = delete;

 private:
  GMainContext* context_;
  GMainLoop* loop_;
  std::thread thread_;
};

// Starts a listener's loop on the bus at `busAddress`: `setUp(address)` there, `tearDown()` at the
// end, the thread kept in the listener's `thread`. Without a bus the listener is `done` at once.
template <class Listener>
void startListening(Listener& listener, std::optional<std::string> busAddress) {
  if (!busAddress) {
    listener.done = true;
    return;
  }
  Listener* l = &listener;
  listener.thread = std::make_unique<GLibLoopThread>([l, address = std::move(*busAddress)] { l->setUp(address); },
                                                     [l] { l->tearDown(); });
}

}  // namespace morvelt::atspi
