#pragma once
// Watches the program's own key presses: those of the core keyboard's XTest keyboard, which it
// types through (the typing robot types on the core keyboard's own keyboard), to stop the
// program (SIGSTOP) in the middle of its typing and wake it again.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "Platform/Linux/X11/X11Connection.h"

namespace morvelt::ui {

class ProgramKeys {
 public:
  explicit ProgramKeys(const std::string& display);
  [[nodiscard]] bool ready() const { return connection_ && device_ != 0; }
  // Stops `program` (SIGSTOP) at its `n`-th key press from now: the server serves nobody else
  // until it is stopped, so it stops before its next request (the word selected in part, its
  // Shift still down, its replacement typed in part). False when fewer keys came in `timeout`.
  bool stopAtKey(pid_t program, int n, std::chrono::milliseconds timeout);
  // Lets `program` go on (SIGCONT) while the server serves nobody else for a moment: all its
  // threads wake to what they were doing and ask the server at once, as on a machine that wakes.
  void wake(pid_t program);
  // Waits for the `n`-th key press from now; false when fewer came within `timeout`.
  bool waitFor(int n, std::chrono::milliseconds timeout);

 private:
  std::unique_ptr<x11::X11Connection> connection_;
  std::uint8_t opcode_ = 0;
  std::uint16_t device_ = 0;
};

}  // namespace morvelt::ui
