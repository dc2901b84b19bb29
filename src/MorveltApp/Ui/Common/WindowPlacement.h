#pragma once
// Where a window the user asked for opens: centred on the screen the pointer is on (the screen
// the user is looking at when several are attached), within its area free of panels, and never
// larger than it. Main thread.

#include <QWidget>

namespace morvelt::ui {

struct WindowPlacement {
  WindowPlacement() = delete;
  // Moves the window (not shown yet, or shown) to the centre of the pointer's screen; the
  // primary screen when the pointer is on none.
  static void centreOnPointerScreen(QWidget& window);
};

}  // namespace morvelt::ui
