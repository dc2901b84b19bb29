#pragma once
// SIGTERM, SIGINT and SIGHUP (a session that ends sends SIGTERM, then SIGHUP; a terminal that
// closes, SIGHUP) as a call on the main thread: the handler only writes the signal's number
// into a pipe, and a socket notifier on Qt's event loop reads it and calls `onSignal`, where the
// program quits the same way as from its menu. One instance per process; the previous
// handlers come back when it goes.

#include <QSocketNotifier>
#include <csignal>
#include <functional>
#include <memory>

namespace morvelt::linux_qt {

class TerminationSignals {
 public:
  // Called on the thread that made the object, once per signal received.
  using Handler = std::function<void(int signalNumber)>;

  // Installs the handlers; nothing is installed (and `installed()` is false) when the pipe
  // cannot be made or another instance exists.
  explicit TerminationSignals(Handler onSignal);
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  [[nodiscard]] bool installed() const noexcept { return notifier_ != nullptr; }

 private:
  void drain();

  Handler onSignal_;
  int readFd_ = -1;
  int writeFd_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
  struct sigaction previousTerm_ {};
  struct sigaction previousInt_ {};
  struct sigaction previousHup_ {};
};

}  // namespace morvelt::linux_qt
