/*
 * Measures the active window over an X11 connection opened on first use, and turns to the
 * accessibility reader for a window frame when X gives none. Both lookups go through
 * activeWindowFrame, which checks the window's process against the caller's pid before measuring.
 * The connection is shared state, touched only under connectionLock_.
 */
#include "Platform/Linux/Desktop/LinuxCaretReader.h"

#include <algorithm>

#include "Platform/Linux/Desktop/ClientProcess.h"

namespace morvelt::linux_desktop {

LinuxCaretReader::LinuxCaretReader(std::unique_ptr<CaretReading> accessibility, std::optional<std::string> display)
    : accessibility_(std::move(accessibility)), display_(x11::displayName(display)) {}

CaretRead<AXRect> LinuxCaretReader::focusedWindowFrame(std::int32_t pid) {
  // The X server knows where the window stands; GTK 4 tells its window at the screen's top left.
  if (auto frame = activeWindowFrame(pid, true); frame && !frame->isEmpty()) return *frame;
  return accessibility_->focusedWindowFrame(pid);
}

std::optional<AXRect> LinuxCaretReader::contentOrigin(std::int32_t pid) { return activeWindowFrame(pid, true); }

std::optional<AXRect> LinuxCaretReader::activeWindowFrame(std::int32_t pid, bool content) {
  std::lock_guard lock(connectionLock_);
  // A broken connection is replaced within the same call; a failed open leaves the pointer null,
  // so the next call tries again.
  if (connection_ && connection_->broken()) connection_.reset();
  if (!connection_) connection_ = x11::X11Connection::open(display_);
  if (!connection_) return std::nullopt;
  x11::X11Connection& x = *connection_;
  const auto active = x.cardinal(x.root(), x.atom("_NET_ACTIVE_WINDOW"));
  if (!active || *active == XCB_WINDOW_NONE) return std::nullopt;
  const auto owner = ClientProcess::of(x, *active, x.atom("_NET_WM_PID"));
  if (!owner || *owner != pid) return std::nullopt;
  xcb_connection_t* c = x.get();
  const auto geometry = makeUniqueCPtr(xcb_get_geometry_reply(c, xcb_get_geometry(c, *active), nullptr));
  // xcb_get_geometry gives a position relative to the parent, often a window manager's frame, so
  // the window's 0,0 is translated to the root instead.
  const auto origin = makeUniqueCPtr(
      xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, *active, x.root(), 0, 0), nullptr));
  if (!geometry || !origin) return std::nullopt;
  AXRect frame{static_cast<double>(origin->dst_x), static_cast<double>(origin->dst_y),
               static_cast<double>(geometry->width), static_cast<double>(geometry->height)};
  if (content) {
    // Left, right, top, bottom.
    const auto shadow = x.cardinals(*active, x.atom("_GTK_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
    // Without exactly four values the frame stays whole. Extents 20, 20, 10, 30 turn 800x600 at
    // 100,50 into 760x560 at 120,60.
    if (shadow.size() == 4) {
      frame.x += shadow[0];
      frame.y += shadow[2];
      frame.width = std::max(0.0, frame.width - shadow[0] - shadow[1]);
      frame.height = std::max(0.0, frame.height - shadow[2] - shadow[3]);
    }
  }
  return frame;
}

}  // namespace morvelt::linux_desktop
