#include "support/ClipboardClient.h"

#include <poll.h>

namespace morvelt::testing {

std::unique_ptr<ClipboardClient> ClipboardClient::copy(const Options& options) {
  auto connection = x11::X11Connection::open(options.display);
  if (!connection) return nullptr;
  std::unique_ptr<ClipboardClient> client(new ClipboardClient(std::move(connection), options.text));
  x11::X11Connection& x = *client->connection_;
  xcb_connection_t* c = x.get();
  client->clipboard_ = x.atom("CLIPBOARD");
  client->targets_ = x.atom("TARGETS");
  client->utf8_ = x.atom("UTF8_STRING");
  if (options.windowClass) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    client->shown_ = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, client->shown_, x.root(), 40, 40, 240, 120, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    const auto& [instance, windowClass] = *options.windowClass;
    std::string classes = instance + '\0' + windowClass + '\0';
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, client->shown_, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(classes.size()), classes.data());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, client->shown_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(windowClass.size()), windowClass.data());
    // A user time of 0: mapped without taking the focus (EWMH).
    const std::uint32_t never = 0;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, client->shown_, x.atom("_NET_WM_USER_TIME"), XCB_ATOM_CARDINAL, 32, 1,
                        &never);
    xcb_map_window(c, client->shown_);
  }
  client->owner_ = options.windowClass && options.ownerShown ? client->shown_ : x.createInputWindow(0);
  xcb_flush(c);
  if (options.takeNow && !client->take()) return nullptr;
  client->thread_ = std::thread([raw = client.get()] { raw->serve(); });
  return client;
}

bool ClipboardClient::take() {
  {
    std::lock_guard lock(mutex_);
    xcb_set_selection_owner(connection_->get(), owner_, clipboard_, XCB_CURRENT_TIME);
    xcb_flush(connection_->get());
  }
  return owns();
}

ClipboardClient::~ClipboardClient() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

bool ClipboardClient::owns() const {
  std::lock_guard lock(mutex_);
  xcb_connection_t* c = connection_->get();
  const auto reply = makeUniqueCPtr(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard_), nullptr));
  return reply && reply->owner == owner_;
}

void ClipboardClient::serve() {
  xcb_connection_t* c = connection_->get();
  const int fd = xcb_get_file_descriptor(c);
  while (!stop_ && !connection_->broken()) {
    for (;;) {
      UniqueCPtr<xcb_generic_event_t> event;
      {
        std::lock_guard lock(mutex_);
        event = makeUniqueCPtr(xcb_poll_for_event(c));
      }
      if (!event) break;
      if ((event->response_type & 0x7F) == XCB_SELECTION_REQUEST) {
        answer(*reinterpret_cast<xcb_selection_request_event_t*>(event.get()));
      }
    }
    pollfd readable{fd, POLLIN, 0};
    (void)::poll(&readable, 1, 20);
  }
}

void ClipboardClient::answer(const xcb_selection_request_event_t& request) {
  std::lock_guard lock(mutex_);
  xcb_connection_t* c = connection_->get();
  xcb_atom_t property = request.property == XCB_ATOM_NONE ? request.target : request.property;
  if (request.target == targets_) {
    const xcb_atom_t offered[] = {targets_, utf8_};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32, 2, offered);
  } else if (request.target == utf8_) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, utf8_, 8,
                        static_cast<std::uint32_t>(text_.size()), text_.data());
    ++served_;
  } else {
    property = XCB_ATOM_NONE;
  }
  connection_->answerSelectionRequest(request, property);
}

}  // namespace morvelt::testing
