#pragma once
// The update check: started at launch, asked by the status menu's "Check for Updates…" row.
// The Qt application implements it (a fetch of the configured feed over HTTPS that shows a
// link; it never downloads or runs anything).

#include "MorveltApp/Core/Menu/MenuRow.h"

namespace morvelt::app {

class UpdateChecker {
 public:
  virtual ~UpdateChecker() = default;
  // Starts the checker's own schedule, once, at launch. Main thread.
  virtual void start() = 0;
  // A check the user asked for. Main thread.
  virtual void checkForUpdates() = 0;
  // The status menu's row: "Check for Updates…" running checkForUpdates, or a greyed row
  // that says where updates come from when this build has no feed of its own.
  [[nodiscard]] virtual MenuRow menuRow() = 0;
};

}  // namespace morvelt::app
