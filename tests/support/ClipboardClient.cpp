/*
 * Plays the copying side of an X clipboard exchange. The set-up takes the selection and then
 * starts a thread that loops over three steps: drain the events, answer the requests among them,
 * and send the parts that are due. Large texts go through a list of transfers, where each deletion
 * of the property by the requestor arms the next part. The mutex guards the connection between
 * that thread and callers of `take` and `owns`, and it is not recursive, so no method calls
 * another locking one while holding it.
 */
#include "support/ClipboardClient.h"

#include <poll.h>

#include <algorithm>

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
  client->incr_ = x.atom("INCR");
  client->partBytes_ = options.partBytes;
  client->partPause_ = options.partPause;
  if (options.windowClass) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    client->shown_ = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, client->shown_, x.root(), 40, 40, 240, 120, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    const auto& [instance, windowClass] = *options.windowClass;
    // WM_CLASS is two strings, each with its own terminating zero: "a" and "B" give the 4 bytes a,
    // 0, B, 0.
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
  // The thread starts last, after the atoms, windows and part sizes are set, because it reads them
  // without further synchronisation. When the take fails, the client is destroyed with no thread
  // to join.
  if (options.takeNow && !client->take()) return nullptr;
  client->thread_ = std::thread([raw = client.get()] { raw->serve(); });
  return client;
}

bool ClipboardClient::take() {
  {
    // The inner block releases the lock before `owns` takes the same mutex; holding it across that
    // call would deadlock.
    std::lock_guard lock(mutex_);
    xcb_set_selection_owner(connection_->get(), owner_, clipboard_, XCB_CURRENT_TIME);
    xcb_flush(connection_->get());
  }
  // Setting a selection owner has no reply of its own, so the result comes from asking the server
  // who owns it now.
  return owns();
}

ClipboardClient::~ClipboardClient() {
  // The loop sees the flag after at most one 20 ms wait, and the join keeps the connection alive
  // until the thread has left it.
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
        // Locked for the poll alone: `answer` and `sendParts` take the mutex themselves.
        std::lock_guard lock(mutex_);
        event = makeUniqueCPtr(xcb_poll_for_event(c));
      }
      if (!event) break;
      // The top bit only marks an event sent by another client, so it is masked off before the
      // type is compared.
      const std::uint8_t type = event->response_type & 0x7F;
      if (type == XCB_SELECTION_REQUEST) {
        answer(*reinterpret_cast<xcb_selection_request_event_t*>(event.get()));
      } else if (type == XCB_PROPERTY_NOTIFY) {
        // The requestor took a part: the next one is due after the pause.
        const auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event.get());
        for (auto& transfer : transfers_) {
          // Writing a part also raises a notification here, with the state "new value"; only a
          // deletion means that the requestor has read it.
          if (notify->state == XCB_PROPERTY_DELETE && notify->window == transfer.requestor &&
              notify->atom == transfer.property && !transfer.taken) {
            transfer.taken = true;
            transfer.due = std::chrono::steady_clock::now() + partPause_;
          }
        }
      }
    }
    // Capped at 20 ms because a reply read in `owns` can pull events off the socket into xcb's
    // queue, where poll on the descriptor would not report them. The cap also bounds how long a
    // stop goes unnoticed.
    const auto wait = std::min(sendParts(), std::chrono::milliseconds(20));
    pollfd readable{fd, POLLIN, 0};
    (void)::poll(&readable, 1, static_cast<int>(wait.count()));
  }
}

std::chrono::milliseconds ClipboardClient::sendParts() {
  std::lock_guard lock(mutex_);
  xcb_connection_t* c = connection_->get();
  const auto now = std::chrono::steady_clock::now();
  auto next = std::chrono::milliseconds(20);
  for (auto& transfer : transfers_) {
    if (!transfer.taken) continue;
    if (transfer.due > now) {
      // Rounded up, since poll counts whole milliseconds: 0.4 ms left becomes 1, where 0 would
      // make the loop spin until the part is due.
      next = std::min(next, std::chrono::ceil<std::chrono::milliseconds>(transfer.due - now));
      continue;
    }
    // The next part; an empty one ends the transfer.
    const std::size_t length = std::min(partBytes_, text_.size() - transfer.offset);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, transfer.requestor, transfer.property, utf8_, 8,
                        static_cast<std::uint32_t>(length), text_.data() + transfer.offset);
    transfer.offset += length;
    transfer.taken = false;
    transfer.ended = length == 0;
    ++partsSent_;
  }
  std::erase_if(transfers_, [](const Transfer& t) { return t.ended; });
  xcb_flush(c);
  return next;
}

void ClipboardClient::answer(const xcb_selection_request_event_t& request) {
  std::lock_guard lock(mutex_);
  xcb_connection_t* c = connection_->get();
  // Old requestors may leave the property out; by the ICCCM the target's atom then names it.
  xcb_atom_t property = request.property == XCB_ATOM_NONE ? request.target : request.property;
  if (request.target == targets_) {
    const xcb_atom_t offered[] = {targets_, utf8_};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32, 2, offered);
  } else if (request.target == utf8_ && partBytes_ > 0) {
    // In parts: the size first, then each part once the requestor deleted the one before.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Selected before the size is written, so that the deletion which asks for the first part
    // cannot be missed.
    xcb_change_window_attributes(c, request.requestor, XCB_CW_EVENT_MASK, &mask);
    const auto size = static_cast<std::uint32_t>(text_.size());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, incr_, 32, 1, &size);
    // Starts as not taken: the first part waits until the requestor deletes the size, and then for
    // the pause as well.
    transfers_.push_back({request.requestor, property, 0, false, {}, false});
    ++served_;
  } else if (request.target == utf8_) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, utf8_, 8,
                        static_cast<std::uint32_t>(text_.size()), text_.data());
    ++served_;
  } else {
    // No property in the answer tells the requestor that this target is refused.
    property = XCB_ATOM_NONE;
  }
  connection_->answerSelectionRequest(request, property);
}

}  // namespace morvelt::testing
