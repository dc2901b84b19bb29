#pragma once
// The desktop application on Qt: a QApplication without a main window (closing the last
// window never quits), Qt's event loop as the main loop, the tray, and one quit path for the
// menu's Quit, SIGTERM, SIGINT and SIGHUP, each ending with status 0 (a signal that came before
// the application added anything to the display ends it before it does). A second start while
// one runs asks the running copy to show itself and ends with status 0.
//
// The application core plugs in through the hooks: `launched` brings it up once the loop, the
// views and the wake notices exist (the tray shows right after), `willTerminate` stops it in
// order before the loop ends (its bounded waits keep the loop running through
// MainLoop::runUntil), `reopen` answers a second start. Without hooks the tray shows a small
// menu of its own (version, updates, About, Quit).

#include <functional>
#include <memory>
#include <string>

#include "MorveltApp/Core/ProcessValues.h"
#include "Platform/Base/MainLoop.h"
#include "Platform/Session/WakeNotices.h"

namespace morvelt::ui {

class QtViews;

// What the core is handed when the application has launched.
struct ApplicationContext {
  MainLoop& mainLoop;
  QtViews& views;
  WakeNotices& wakeNotices;
  const app::ProcessValues& values;
  // Quits the application the same way from anywhere: the menu's Quit, a signal. Main thread;
  // a second call does nothing.
  std::function<void()> quit;
};

struct ApplicationHooks {
  std::function<void(ApplicationContext&)> launched;
  std::function<void()> willTerminate;
  std::function<void()> reopen;
};

struct QtApplication {
  QtApplication() = delete;

  // Runs the application until it quits; the process's exit status.
  static int run(const app::ProcessValues& values, ApplicationHooks hooks = {});
};

}  // namespace morvelt::ui
