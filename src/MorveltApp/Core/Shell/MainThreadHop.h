#pragma once
// Hands work from other threads back to the main loop while the application lives. Copies
// share one gate: once it is closed (the application is going away) whatever is handed over
// is dropped instead of reaching a main loop that may be gone.

#include <functional>
#include <memory>
#include <mutex>

#include "Platform/Base/MainLoop.h"

namespace morvelt::app {

class MainThreadHop {
 public:
  explicit MainThreadHop(MainLoop& loop);

  // Queues `task` on the main loop unless the gate is closed; any thread, never blocks long.
  void post(std::function<void()> task) const;
  // Closes the gate for every copy. Main thread.
  void close() const;
  [[nodiscard]] bool isOpen() const;

 private:
  struct Gate {
    std::mutex mutex;
    MainLoop* loop = nullptr;
  };
  std::shared_ptr<Gate> gate_;
};

}  // namespace morvelt::app
