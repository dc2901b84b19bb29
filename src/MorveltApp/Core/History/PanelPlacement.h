#pragma once
// Where the history panel opens: centred across the visible frame of the screen under the
// pointer, its top edge 22 % of that frame's height below the frame's top, kept a margin inside
// the frame and shrunk to it when it is larger. Bottom-left screen coordinates.

#include "Platform/Base/ScreenRect.h"

namespace morvelt::app {

struct PanelPlacement {
  // The margin the panel keeps from the visible frame's edges.
  static constexpr double margin = 8;
  // The panel's size when it first opens, and the least it may be resized to.
  static constexpr double defaultWidth = 360;
  static constexpr double defaultHeight = 480;
  static constexpr double minimumWidth = 320;
  static constexpr double minimumHeight = 280;

  // The panel's frame for its wanted size (`width`, `height`) in a visible frame.
  [[nodiscard]] static ScreenRect frame(double width, double height, const ScreenRect& visible,
                                        double margin_ = margin) noexcept;
};

}  // namespace morvelt::app
