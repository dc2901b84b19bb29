/*
 * Counts another process's XTest key presses over an X connection of its own, and halts or resumes
 * that process while the server is grabbed. The constructor selects the raw presses, `waitFor`
 * counts them, and `stopAtKey` takes its grab only after that count is reached. These methods use
 * the connection unchecked, so `ready()` must hold first.
 */
#include "ProgramKeys.h"

#include <poll.h>
#include <signal.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <thread>

#include "Platform/Base/UniqueCPtr.h"

namespace morvelt::ui {

ProgramKeys::ProgramKeys(const std::string& display) : connection_(x11::X11Connection::open(display)) {
  if (!connection_) return;
  xcb_connection_t* c = connection_->get();
  const auto opcode = connection_->extensionOpcode("XInputExtension");
  if (!opcode) return;
  opcode_ = *opcode;
  (void)makeUniqueCPtr(xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr));
  const auto devices =
      makeUniqueCPtr(xcb_input_xi_query_device_reply(c, xcb_input_xi_query_device(c, XCB_INPUT_DEVICE_ALL), nullptr));
  if (!devices) return;
  for (auto it = xcb_input_xi_query_device_infos_iterator(devices.get()); it.rem > 0;
       xcb_input_xi_device_info_next(&it)) {
    const std::string name(xcb_input_xi_device_info_name(it.data),
                           static_cast<std::size_t>(xcb_input_xi_device_info_name_length(it.data)));
    if (it.data->type == XCB_INPUT_DEVICE_TYPE_SLAVE_KEYBOARD && name == "Virtual core XTEST keyboard") {
      device_ = it.data->deviceid;
    }
  }
  // The request reads the mask words straight behind the header, so `bits` must follow `head`; the
  // 1 is the mask's length in four-byte units.
  struct {
    xcb_input_event_mask_t head;
    std::uint32_t bits;
  } mask{{device_, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS};
  // The reply to the focus query that follows shows the server has handled the selection.
  xcb_input_xi_select_events(c, connection_->root(), 1, &mask.head);
  (void)makeUniqueCPtr(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

bool ProgramKeys::stopAtKey(pid_t program, int n, std::chrono::milliseconds timeout) {
  if (!waitFor(n, timeout)) return false;
  xcb_connection_t* c = connection_->get();
  // The round trip after it makes sure the grab is in force before the signal goes out.
  xcb_grab_server(c);
  (void)makeUniqueCPtr(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  const bool stopped = ::kill(program, SIGSTOP) == 0;
  xcb_ungrab_server(c);
  // Without the flush the ungrab could stay in the local buffer and the server would go on serving
  // this client alone.
  xcb_flush(c);
  return stopped;
}

void ProgramKeys::wake(pid_t program) {
  xcb_connection_t* c = connection_->get();
  xcb_grab_server(c);
  (void)makeUniqueCPtr(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  ::kill(program, SIGCONT);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  xcb_ungrab_server(c);
  xcb_flush(c);
}

bool ProgramKeys::waitFor(int n, std::chrono::milliseconds timeout) {
  xcb_connection_t* c = connection_->get();
  const auto until = std::chrono::steady_clock::now() + timeout;
  int seen = 0;
  while (seen < n) {
    while (auto event = makeUniqueCPtr(xcb_poll_for_event(c))) {
      const auto* ge = reinterpret_cast<const xcb_ge_generic_event_t*>(event.get());
      // The mask drops the sent-event bit. With `n` = 2 the first press makes `seen` 1 and the
      // second returns.
      if ((event->response_type & 0x7F) == XCB_GE_GENERIC && ge->extension == opcode_ &&
          ge->event_type == XCB_INPUT_RAW_KEY_PRESS && ++seen == n) {
        return true;
      }
    }
    if (std::chrono::steady_clock::now() > until) return false;
    pollfd fd{connection_->fileDescriptor(), POLLIN, 0};
    (void)::poll(&fd, 1, 5);
  }
  return true;
}

}  // namespace morvelt::ui
