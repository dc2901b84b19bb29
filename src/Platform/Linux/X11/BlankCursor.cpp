#include "Platform/Linux/X11/BlankCursor.h"

#include <cstdint>

namespace morvelt::x11 {

xcb_cursor_t createBlankCursor(xcb_connection_t* c, xcb_window_t root) {
  // Source and mask are the same cleared pixmap: every pixel of the cursor is transparent.
  const xcb_pixmap_t blank = xcb_generate_id(c);
  xcb_create_pixmap(c, 1, blank, root, 1, 1);
  const xcb_gcontext_t gc = xcb_generate_id(c);
  const std::uint32_t black = 0;
  xcb_create_gc(c, gc, blank, XCB_GC_FOREGROUND, &black);
  const xcb_rectangle_t all{0, 0, 1, 1};
  xcb_poly_fill_rectangle(c, blank, gc, 1, &all);
  const xcb_cursor_t cursor = xcb_generate_id(c);
  xcb_create_cursor(c, cursor, blank, blank, 0, 0, 0, 0, 0, 0, 0, 0);
  xcb_free_gc(c, gc);
  xcb_free_pixmap(c, blank);
  return cursor;
}

}  // namespace morvelt::x11
