#pragma once
// One owned xcb connection to an X server (disconnected with the object) with the helpers the
// Linux libraries share: the root window, atoms and their names, window properties, extension
// checks and the small input-only windows that selections and property stamps need.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <xcb/xcb.h>

#include "Platform/Base/UniqueCPtr.h"

namespace morvelt::x11 {

// The display to use: the given one, else $DISPLAY; empty when there is none.
std::string displayName(const std::optional<std::string>& display);

class X11Connection {
 public:
  // Connects; nothing when the display is empty or cannot be reached.
  static std::unique_ptr<X11Connection> open(const std::string& display);
  ~X11Connection();
  X11Connection(const X11Connection&) = delete;
  X11Connection& operator=(const X11Connection&) = delete;

  [[nodiscard]] xcb_connection_t* get() const noexcept { return connection_; }
  [[nodiscard]] xcb_window_t root() const noexcept { return root_; }
  [[nodiscard]] bool broken() const noexcept;
  [[nodiscard]] int fileDescriptor() const noexcept;

  // The atom of a name (created when missing); XCB_ATOM_NONE on failure.
  xcb_atom_t atom(std::string_view name);
  // The name of an atom; empty when the server does not know it.
  std::string atomName(xcb_atom_t atom);
  // The major opcode of an extension, when the server has it.
  std::optional<std::uint8_t> extensionOpcode(std::string_view name);

  // A window property's raw bytes and type, or nothing when it is absent or the window is gone.
  struct Property {
    xcb_atom_t type = XCB_ATOM_NONE;
    std::uint8_t format = 0;
    std::string bytes;
  };
  std::optional<Property> property(xcb_window_t window, xcb_atom_t name, std::uint32_t maxBytes = 65536);
  // The server's reply for a property of the given type (any type by default), read whole up
  // to `maxBytes` and deleted after reading when asked; null when the server gives none.
  UniqueCPtr<xcb_get_property_reply_t> propertyReply(xcb_window_t window, xcb_atom_t name, std::uint32_t maxBytes,
                                                     xcb_atom_t type = XCB_GET_PROPERTY_TYPE_ANY,
                                                     bool deleteAfter = false);
  // A 32-bit property's first value (a window, a CARDINAL).
  std::optional<std::uint32_t> cardinal(xcb_window_t window, xcb_atom_t name);
  // Every value of a 32-bit property of the given type (a list of windows); empty when absent.
  std::vector<std::uint32_t> cardinals(xcb_window_t window, xcb_atom_t name, xcb_atom_t type);
  // A text property (STRING or UTF8_STRING), as UTF-8 (Latin-1 STRING converted).
  std::optional<std::string> text(xcb_window_t window, xcb_atom_t name);
  // WM_CLASS as its instance and class parts.
  std::optional<std::pair<std::string, std::string>> windowClass(xcb_window_t window);

  // A new 1x1 input-only child of the root window that reports the events of `eventMask`.
  xcb_window_t createInputWindow(std::uint32_t eventMask);
  // Tells the requestor of a selection conversion that it is done: the data is in `property`,
  // or XCB_ATOM_NONE when the conversion was refused. Flushes.
  void answerSelectionRequest(const xcb_selection_request_event_t& request, xcb_atom_t property);

 private:
  X11Connection() = default;
  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = XCB_WINDOW_NONE;
};

}  // namespace morvelt::x11
