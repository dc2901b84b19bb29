#pragma once
// Whether a compositing manager runs on the X display the application uses (it owns the
// "_NET_WM_CM_S0" selection): only then can a window be partly transparent. Always false on
// other platforms (the offscreen one included).

namespace morvelt::ui {

struct X11Compositor {
  [[nodiscard]] static bool running();
};

}  // namespace morvelt::ui
