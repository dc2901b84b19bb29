#pragma once
// The update check: started at launch, asked by the status menu's "Check for Updates…" row.
// The Qt application implements it (a fetch of the configured feed over HTTPS that shows a
// link; it never downloads or runs anything).

namespace morvelt::app {

class UpdateChecker {
 public:
  virtual ~UpdateChecker() = default;
  // Starts the checker's own schedule, once, at launch. Main thread.
  virtual void start() = 0;
  // A check the user asked for. Main thread.
  virtual void checkForUpdates() = 0;
};

}  // namespace morvelt::app
