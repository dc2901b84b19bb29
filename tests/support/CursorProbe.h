#pragma once
// Whether a master pointer's cursor is drawn on a test desktop's screen (Xvfb keeping its screen
// in a file, `TestDesktopOptions::framebufferFile`). Xvfb draws every master pointer's cursor
// into its screen, and takes it out again for any X request that reads the screen back, so two
// reads of the region around the pointer tell it apart, made while the server is grabbed (no
// client draws in between): the image the server gives (no cursor) and the same pixels in its
// screen file (every cursor drawn in). A pixel that differs is a cursor's. The cursor the
// server has for that pointer now (XFixes, asked on a connection whose client pointer it is) is
// the second witness: an image with no opaque pixel on screen is no cursor to draw. With
// MORVELT_CURSOR_PROBE_PICTURES set to a folder, each look that found pixels drawn leaves both
// reads there as pictures.
//
//   const auto report = CursorProbe::probe(*desktop, "morvelt pointer");
//   EXPECT_EQ(report.drawnPixels, 0) << report.describe();

#include <string>

#include "support/TestDesktop.h"

namespace morvelt::testing {

class CursorProbe {
 public:
  struct Report {
    bool found = false;    // the pointer exists
    int x = 0, y = 0;      // where it is (root coordinates)
    int drawnPixels = 0;   // pixels around it that the screen file shows other than the server's image
    int opaquePixels = 0;  // its cursor image's opaque pixels that fall on the screen
    std::string error;     // why it could not be looked at

    // Drawn: some pixel shows a cursor there.
    [[nodiscard]] bool drawn() const noexcept { return drawnPixels > 0; }
    [[nodiscard]] std::string describe() const;
  };

  // Looks at the master pointer named `pointer` ("<name> pointer" as `xinput list` shows it).
  static Report probe(const TestDesktop& desktop, const std::string& pointer);
};

}  // namespace morvelt::testing
