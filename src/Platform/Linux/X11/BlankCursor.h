#pragma once
// A cursor of no pixels: a pointer shown with it is drawn nowhere.

#include <xcb/xcb.h>

namespace morvelt::x11 {

// Makes a cursor of one pixel whose mask is cleared, on the screen of `root`; the caller owns it
// (xcb_free_cursor).
xcb_cursor_t createBlankCursor(xcb_connection_t* c, xcb_window_t root);

}  // namespace morvelt::x11
