#pragma once
// SIGTERM, SIGINT and SIGHUP held for the whole process (a session that ends sends SIGTERM, then
// SIGHUP; a terminal that closes, SIGHUP; Ctrl+C, SIGINT). From `hold()` on, a signal that comes
// ends nothing by itself: the handler only notes it and writes its number into a pipe, from
// which the application's loop reads it and quits in order, its writes done and whatever it
// added to the X server taken away. The hold lasts until the process ends, so a signal that
// comes before the loop listens is read once it does, and one during the quit (or after the loop
// has ended) changes nothing. `release()` gives the signals their default action back, for the
// console modes, which a signal ends as it ends any command; one that came meanwhile then ends
// the process at once, before it does anything else.

#include <vector>

namespace morvelt::TerminationLatch {

// Installs the handlers (once; later calls change nothing), over an inherited ignored SIGINT
// too, and lets the signals in: the launcher (`bin/morvelt`) blocks them from its first
// instruction, and one that came since is taken here. False when the pipe cannot be made (the
// signals then keep their default action).
bool hold();
// Gives the signals their default action back and, when one came while they were held, ends the
// process by it.
void release();
[[nodiscard]] bool held();
// The pipe's read end (readable while a signal waits to be taken), -1 while not held.
[[nodiscard]] int fd();
// The signals that came and were not taken yet, oldest first.
std::vector<int> take();
// The first signal that came while held (taken or not), 0 for none.
[[nodiscard]] int first();

}  // namespace morvelt::TerminationLatch
