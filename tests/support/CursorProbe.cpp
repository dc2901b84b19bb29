/*
 * Compares two views of the screen around one master pointer to find out whether its cursor is
 * drawn. The probe finds the pointer by name, works out a rectangle around it, reads that
 * rectangle from the server and from the screen file under one server grab, and counts the
 * differing pixels. It then asks for the pointer's cursor image and counts the opaque pixels that
 * fall on the screen. A step that cannot be done ends the probe with an error text in the report,
 * except for the cursor image, whose absence just leaves its count at 0.
 */
#include "support/CursorProbe.h"

#include <fcntl.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Platform/Base/UniqueCPtr.h"

namespace morvelt::testing {
namespace {

// The first byte is the most significant: 0, 0, 1, 4 gives 260.
std::uint32_t bigEndian(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// The screen file's pixels (XWD: a big-endian header, a colour map, then the rows) in a
// rectangle, 0xRRGGBB each; empty when the file cannot be read as 32 bits a pixel.
std::vector<std::uint32_t> framebufferPixels(const std::filesystem::path& file, int x0, int y0, int width, int height) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::array<std::uint8_t, 100> header{};
  std::vector<std::uint32_t> out;
  // The header fields are 4 bytes each, so field n starts at byte n * 4; the 100 bytes read here
  // hold the first 25.
  if (::pread(fd, header.data(), header.size(), 0) == static_cast<ssize_t>(header.size())) {
    const std::uint32_t headerSize = bigEndian(&header[0]);
    const std::uint32_t byteOrder = bigEndian(&header[7 * 4]);
    const std::uint32_t bitsPerPixel = bigEndian(&header[11 * 4]);
    const std::uint32_t bytesPerLine = bigEndian(&header[12 * 4]);
    const std::uint32_t colours = bigEndian(&header[19 * 4]);
    // The pixels follow the header and a colour map of 12 bytes an entry: a 160-byte header with
    // 256 colours puts them at byte 3232.
    const off_t data = static_cast<off_t>(headerSize) + static_cast<off_t>(colours) * 12;
    if (bitsPerPixel == 32) {
      std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 4);
      for (int y = y0; y < y0 + height; ++y) {
        // Rows are stepped by the file's own line length, which may include padding, and not by
        // the width times 4.
        const off_t at = data + static_cast<off_t>(y) * bytesPerLine + static_cast<off_t>(x0) * 4;
        if (::pread(fd, row.data(), row.size(), at) != static_cast<ssize_t>(row.size())) return {};
        for (int x = 0; x < width; ++x) {
          const std::uint8_t* p = &row[static_cast<std::size_t>(x) * 4];
          // Order 0 means the least significant byte comes first: the bytes 33 22 11 00 (hex)
          // become 0x112233.
          const std::uint32_t value = byteOrder == 0 ? (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) |
                                                           (std::uint32_t{p[1]} << 8) | p[0]
                                                     : bigEndian(p);
          // The top byte carries no colour, and both reads drop it so that it cannot count as a
          // difference.
          out.push_back(value & 0xFFFFFF);
        }
      }
    }
  }
  ::close(fd);
  return out;
}

// Writes the pixels (0xRRGGBB) as a PPM picture.
void writePicture(const std::filesystem::path& file, const std::vector<std::uint32_t>& pixels, int width, int height) {
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (out == nullptr) return;
  std::fprintf(out, "P6\n%d %d\n255\n", width, height);
  for (const std::uint32_t p : pixels) {
    const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                  static_cast<unsigned char>(p)};
    std::fwrite(rgb, 1, 3, out);
  }
  std::fclose(out);
}

}  // namespace

std::string CursorProbe::Report::describe() const {
  // The error goes first, because a report can have `found` set and still carry one.
  if (!error.empty()) return error;
  if (!found) return "no such pointer";
  return "at " + std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(drawnPixels) +
         " pixels drawn, cursor image " + std::to_string(opaquePixels) + " opaque pixels on screen";
}

CursorProbe::Report CursorProbe::probe(const TestDesktop& desktop, const std::string& pointer) {
  Report report;
  if (desktop.framebuffer().empty()) {
    report.error = "the desktop keeps no screen file";
    return report;
  }
  // xcb_connect returns an object even when it fails, so failure shows in the error check and not
  // as null. The owner disconnects on every return below.
  const UniqueCPtr<xcb_connection_t, xcb_disconnect> connection(xcb_connect(desktop.display().c_str(), nullptr));
  xcb_connection_t* c = connection.get();
  if (xcb_connection_has_error(c) != 0) {
    report.error = "no display";
    return report;
  }
  const auto version =
      makeUniqueCPtr(xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr));
  if (!version || version->major_version < 2) {
    report.error = "no XInput 2";
    return report;
  }
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t root = screen->root;
  std::uint16_t device = 0;
  const auto devices =
      makeUniqueCPtr(xcb_input_xi_query_device_reply(c, xcb_input_xi_query_device(c, XCB_INPUT_DEVICE_ALL), nullptr));
  if (devices) {
    for (auto it = xcb_input_xi_query_device_infos_iterator(devices.get()); it.rem > 0;
         xcb_input_xi_device_info_next(&it)) {
      const std::string name(xcb_input_xi_device_info_name(it.data),
                             static_cast<std::size_t>(xcb_input_xi_device_info_name_length(it.data)));
      // Names alone are not enough: the device must also be a master pointer. Id 0 can stand for
      // "not found" because XInput 2 reserves it for "all devices".
      if (name == pointer && it.data->type == XCB_INPUT_DEVICE_TYPE_MASTER_POINTER) device = it.data->deviceid;
    }
  }
  // Returns with `found` false and no error text, which `describe` words as a missing pointer.
  if (device == 0) return report;
  report.found = true;
  const auto where =
      makeUniqueCPtr(xcb_input_xi_query_pointer_reply(c, xcb_input_xi_query_pointer(c, root, device), nullptr));
  if (!where) {
    report.error = "the pointer's position is unknown";
    return report;
  }
  // Positions come as 16.16 fixed point: 6553600 >> 16 is 100.
  report.x = where->root_x >> 16;
  report.y = where->root_y >> 16;

  // The region a cursor at the pointer can cover (cursors are at most 64 pixels and their hot
  // spot lies inside them).
  const int x0 = std::max(0, report.x - 64), y0 = std::max(0, report.y - 64);
  const int x1 = std::min<int>(screen->width_in_pixels, report.x + 64);
  const int y1 = std::min<int>(screen->height_in_pixels, report.y + 64);
  const int width = x1 - x0, height = y1 - y0;
  xcb_grab_server(c);
  const auto image = makeUniqueCPtr(xcb_get_image_reply(
      c,
      xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<std::int16_t>(x0), static_cast<std::int16_t>(y0),
                    static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), ~0u),
      nullptr));
  // One more round trip: the server puts the cursors back before it answers again.
  (void)makeUniqueCPtr(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  // Must come after the extra round trip, or the file might still lack the cursors, and before the
  // ungrab, or another client could draw between the two reads.
  const auto drawn = framebufferPixels(desktop.framebuffer(), x0, y0, width, height);
  xcb_ungrab_server(c);
  xcb_flush(c);
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  // Checked after the ungrab, so a failed read does not leave the server grabbed. The size checks
  // also keep the loop below inside both buffers.
  if (!image || static_cast<std::size_t>(xcb_get_image_data_length(image.get())) < pixels * 4 ||
      drawn.size() != pixels) {
    report.error = "the screen could not be read";
    return report;
  }
  const std::uint8_t* data = xcb_get_image_data(image.get());
  std::vector<std::uint32_t> served(pixels);
  for (std::size_t i = 0; i < pixels; ++i) {
    // Copied bytewise, since the reply's data is only a byte pointer.
    std::memcpy(&served[i], data + i * 4, 4);
    served[i] &= 0xFFFFFF;
    if (served[i] != drawn[i]) ++report.drawnPixels;
  }
  // Both reads as pictures, for a look at what was found (MORVELT_CURSOR_PROBE_PICTURES: a folder).
  if (const char* folder = std::getenv("MORVELT_CURSOR_PROBE_PICTURES"); folder != nullptr && report.drawnPixels > 0) {
    // Counts on across probes, so that a later look in the same process does not overwrite earlier
    // pictures; the process id separates programs.
    static int taken = 0;
    const std::string stem = std::string(folder) + "/cursor-" + std::to_string(::getpid()) + "-" +
                             std::to_string(++taken);
    writePicture(stem + "-served.ppm", served, width, height);
    writePicture(stem + "-screen.ppm", drawn, width, height);
  }

  // The cursor the server shows for that pointer now (this connection's client pointer).
  const auto fixes = makeUniqueCPtr(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));
  if (fixes) {
    // The cursor image request takes no device and answers for the client's own pointer, so that
    // is set first. XCB_NONE names this connection itself.
    xcb_input_xi_set_client_pointer(c, XCB_NONE, device);
    const auto cursor = makeUniqueCPtr(xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c), nullptr));
    if (cursor) {
      const std::uint32_t* argb = xcb_xfixes_get_cursor_image_cursor_image(cursor.get());
      for (int j = 0; j < cursor->height; ++j) {
        for (int i = 0; i < cursor->width; ++i) {
          // The hot spot lies on the pointer, so the image starts that far up and left: with x = 5
          // and a hot spot at 8, column 0 falls at -3 and is skipped, and column 3 falls at 0.
          const int sx = report.x - cursor->xhot + i, sy = report.y - cursor->yhot + j;
          const bool onScreen = sx >= 0 && sy >= 0 && sx < screen->width_in_pixels && sy < screen->height_in_pixels;
          // The top byte is alpha; any value above 0 counts, partly transparent pixels included.
          if (onScreen && (argb[j * cursor->width + i] >> 24) != 0) ++report.opaquePixels;
        }
      }
    }
  }
  return report;
}

}  // namespace morvelt::testing
