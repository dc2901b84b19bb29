#include "Platform/Linux/X11/X11Connection.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Platform/Base/Unicode.h"

namespace morvelt::x11 {

std::string displayName(const std::optional<std::string>& display) {
  if (display) return *display;
  const char* env = std::getenv("DISPLAY");
  return env != nullptr ? std::string(env) : std::string();
}

std::unique_ptr<X11Connection> X11Connection::open(const std::string& display) {
  if (display.empty()) return nullptr;
  std::unique_ptr<X11Connection> c(new X11Connection());
  int screenNumber = 0;
  c->connection_ = xcb_connect(display.c_str(), &screenNumber);
  if (c->broken()) return nullptr;
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c->connection_));
  for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
  if (screens.rem == 0) return nullptr;
  c->root_ = screens.data->root;
  return c;
}

X11Connection::~X11Connection() {
  if (connection_ != nullptr) xcb_disconnect(connection_);
}

bool X11Connection::broken() const noexcept {
  return connection_ == nullptr || xcb_connection_has_error(connection_) != 0;
}

int X11Connection::fileDescriptor() const noexcept { return broken() ? -1 : xcb_get_file_descriptor(connection_); }

xcb_atom_t X11Connection::atom(std::string_view name) {
  const auto reply = makeUniqueCPtr(xcb_intern_atom_reply(
      connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr));
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::string X11Connection::atomName(xcb_atom_t atom) {
  const auto reply =
      makeUniqueCPtr(xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, atom), nullptr));
  if (!reply) return {};
  return std::string(xcb_get_atom_name_name(reply.get()),
                     static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get())));
}

std::optional<std::uint8_t> X11Connection::extensionOpcode(std::string_view name) {
  const auto reply = makeUniqueCPtr(xcb_query_extension_reply(
      connection_, xcb_query_extension(connection_, static_cast<std::uint16_t>(name.size()), name.data()), nullptr));
  if (!reply || reply->present == 0) return std::nullopt;
  return reply->major_opcode;
}

UniqueCPtr<xcb_get_property_reply_t> X11Connection::propertyReply(xcb_window_t window, xcb_atom_t name,
                                                                  std::uint32_t maxBytes, xcb_atom_t type,
                                                                  bool deleteAfter) {
  // The length is asked in 32-bit units, which the server turns into bytes in 32 bits.
  const std::uint32_t units = std::min<std::uint32_t>(maxBytes / 4 + (maxBytes % 4 != 0 ? 1 : 0), UINT32_MAX / 4);
  return makeUniqueCPtr(xcb_get_property_reply(
      connection_, xcb_get_property(connection_, deleteAfter ? 1 : 0, window, name, type, 0, units), nullptr));
}

std::optional<X11Connection::Property> X11Connection::property(xcb_window_t window, xcb_atom_t name,
                                                               std::uint32_t maxBytes) {
  if (window == XCB_WINDOW_NONE || name == XCB_ATOM_NONE) return std::nullopt;
  const auto reply = propertyReply(window, name, maxBytes);
  if (!reply || reply->type == XCB_ATOM_NONE) return std::nullopt;
  Property p;
  p.type = reply->type;
  p.format = reply->format;
  const int length = xcb_get_property_value_length(reply.get());
  if (length > 0) {
    p.bytes.assign(static_cast<const char*>(xcb_get_property_value(reply.get())), static_cast<std::size_t>(length));
  }
  return p;
}

std::optional<std::uint32_t> X11Connection::cardinal(xcb_window_t window, xcb_atom_t name) {
  auto p = property(window, name, 4);
  if (!p || p->format != 32 || p->bytes.size() < 4) return std::nullopt;
  std::uint32_t value = 0;
  std::memcpy(&value, p->bytes.data(), sizeof value);
  return value;
}

std::vector<std::uint32_t> X11Connection::cardinals(xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
  std::vector<std::uint32_t> values;
  const auto reply = propertyReply(window, name, 65536 * 4, type);
  if (reply && reply->format == 32) {
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    values.assign(data, data + xcb_get_property_value_length(reply.get()) / 4);
  }
  return values;
}

namespace {
std::string latin1ToUTF8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  // Latin-1 bytes are the scalars U+0000 to U+00FF.
  for (const char ch : bytes) unicode::appendUtf8(out, static_cast<unsigned char>(ch));
  return out;
}
}  // namespace

std::optional<std::string> X11Connection::text(xcb_window_t window, xcb_atom_t name) {
  auto p = property(window, name);
  if (!p || p->format != 8) return std::nullopt;
  // Properties are often written with a trailing NUL.
  while (!p->bytes.empty() && p->bytes.back() == '\0') p->bytes.pop_back();
  if (p->type == XCB_ATOM_STRING) return latin1ToUTF8(p->bytes);
  return p->bytes;
}

std::optional<std::pair<std::string, std::string>> X11Connection::windowClass(xcb_window_t window) {
  auto p = property(window, XCB_ATOM_WM_CLASS, 1024);
  if (!p || p->format != 8) return std::nullopt;
  const std::string& b = p->bytes;
  const std::size_t nul = b.find('\0');
  if (nul == std::string::npos) return std::pair{b, std::string()};
  std::string instance = b.substr(0, nul);
  std::string cls = b.substr(nul + 1);
  while (!cls.empty() && cls.back() == '\0') cls.pop_back();
  return std::pair{std::move(instance), std::move(cls)};
}

xcb_window_t X11Connection::createInputWindow(std::uint32_t eventMask) {
  const xcb_window_t window = xcb_generate_id(connection_);
  xcb_create_window(connection_, 0, window, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                    eventMask != 0 ? XCB_CW_EVENT_MASK : 0, eventMask != 0 ? &eventMask : nullptr);
  return window;
}

void X11Connection::answerSelectionRequest(const xcb_selection_request_event_t& request, xcb_atom_t property) {
  xcb_selection_notify_event_t notify{};
  notify.response_type = XCB_SELECTION_NOTIFY;
  notify.time = request.time;
  notify.requestor = request.requestor;
  notify.selection = request.selection;
  notify.target = request.target;
  notify.property = property;
  xcb_send_event(connection_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
  xcb_flush(connection_);
}

}  // namespace morvelt::x11
