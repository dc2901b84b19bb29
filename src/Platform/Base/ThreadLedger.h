#pragma once
// The threads nobody waits for: a worker let go of because its work cannot be stopped in time
// (a dictionary load, an icon read, a service that does not answer) counts itself busy while it
// works, and the process ends through `endProcess`, which lets exit's teardown (the atexit
// handlers and the destructors of static objects) run only while no such thread works. Exit
// would otherwise free what a working thread still uses under it.
//
//   std::thread([work] {
//     ThreadLedger::Busy busy;
//     work();
//   }).detach();

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace morvelt {

class ThreadLedger {
 public:
  ThreadLedger() = delete;

  // Counts the calling thread busy for its life. Any thread.
  class Busy {
   public:
    Busy();
    ~Busy();
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
  };

  // Runs `work` on a thread of its own, named `name` (at most 15 bytes are kept), counted busy
  // until it returns; nobody joins it. False when no thread could be made (the work did not
  // run).
  static bool detach(const std::string& name, std::function<void()> work);

  // The threads busy now.
  [[nodiscard]] static std::size_t busy();
  // Waits at most `wait` until no thread is busy; whether none is.
  static bool settle(std::chrono::milliseconds wait = std::chrono::milliseconds(0));

  // Ends the process with `status`: through exit when no thread is busy, else at once, without
  // exit's teardown (the standard streams are flushed first). Main thread.
  [[noreturn]] static void endProcess(int status);
};

}  // namespace morvelt
