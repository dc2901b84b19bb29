#pragma once
// SIGTERM, SIGINT and SIGHUP as a call on the main thread: the process holds them
// (`TerminationLatch`, from the start of the process on), and a socket notifier on Qt's event
// loop reads the latch's pipe and calls `onSignal`, where the program quits the same way as
// from its menu. A signal that came before the object was made reaches it once the loop runs.
// One instance at a time; when it goes, the signals stay held (nothing ends the process halfway
// through its end).

#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace morvelt::linux_qt {

class TerminationSignals {
 public:
  // Called on the thread that made the object, once per signal received.
  using Handler = std::function<void(int signalNumber)>;

  // Holds the signals (when the process does not yet) and listens; nothing listens (and
  // `installed()` is false) when they cannot be held or another instance exists.
  explicit TerminationSignals(Handler onSignal);
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  [[nodiscard]] bool installed() const noexcept { return notifier_ != nullptr; }

 private:
  void drain();

  Handler onSignal_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace morvelt::linux_qt
