#pragma once
// What the application shell asks of the clipboard service: to start capturing after launch
// and to stop at shutdown. The clipboard service implements it; the shell holds it in
// `AppDelegate::clipboard()` from start-up on.

#include <functional>

namespace morvelt::app {

class ClipboardHistory;

class ClipboardControl {
 public:
  virtual ~ClipboardControl() = default;
  // Opens the clipboard database and starts capture; returns at once. Main thread.
  virtual void start() = 0;
  // Stops capture and releases the store and the database, then calls `stopped` on the main
  // thread. Main thread.
  virtual void stop(std::function<void()> stopped) = 0;

  // The history the status menu, the paste queue and the windows read and act on; nothing
  // from a service that offers none.
  [[nodiscard]] virtual ClipboardHistory* history() noexcept { return nullptr; }
};

}  // namespace morvelt::app
