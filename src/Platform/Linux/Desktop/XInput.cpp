#include "Platform/Linux/Desktop/XInput.h"

#include <xcb/xinput.h>

#include <algorithm>

namespace morvelt::linux_desktop {

bool hasXInput22(x11::X11Connection& connection) {
  xcb_connection_t* c = connection.get();
  const auto version =
      makeUniqueCPtr(xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr));
  return version && (version->major_version > 2 || (version->major_version == 2 && version->minor_version >= 2));
}

std::vector<InputDevice> inputDevices(x11::X11Connection& connection) {
  xcb_connection_t* c = connection.get();
  std::vector<InputDevice> devices;
  const auto reply =
      makeUniqueCPtr(xcb_input_xi_query_device_reply(c, xcb_input_xi_query_device(c, XCB_INPUT_DEVICE_ALL), nullptr));
  if (!reply) return devices;
  for (auto it = xcb_input_xi_query_device_infos_iterator(reply.get()); it.rem > 0;
       xcb_input_xi_device_info_next(&it)) {
    InputDevice device;
    device.id = it.data->deviceid;
    device.attachment = it.data->attachment;
    device.name.assign(xcb_input_xi_device_info_name(it.data),
                       static_cast<std::size_t>(xcb_input_xi_device_info_name_length(it.data)));
    switch (it.data->type) {
      case XCB_INPUT_DEVICE_TYPE_MASTER_POINTER: device.use = InputDevice::Use::masterPointer; break;
      case XCB_INPUT_DEVICE_TYPE_MASTER_KEYBOARD: device.use = InputDevice::Use::masterKeyboard; break;
      case XCB_INPUT_DEVICE_TYPE_SLAVE_POINTER: device.use = InputDevice::Use::slavePointer; break;
      case XCB_INPUT_DEVICE_TYPE_SLAVE_KEYBOARD: device.use = InputDevice::Use::slaveKeyboard; break;
      default: device.use = InputDevice::Use::floatingSlave; break;
    }
    devices.push_back(std::move(device));
  }
  return devices;
}

void pinClientPointer(x11::X11Connection& connection) {
  const auto devices = inputDevices(connection);
  const InputDevice* pair = nullptr;
  for (const InputDevice& d : devices) {
    if (d.use != InputDevice::Use::masterPointer) continue;
    if (pair == nullptr || d.name == "Virtual core pointer") pair = &d;
    if (d.name == "Virtual core pointer") break;
  }
  if (pair == nullptr) return;
  xcb_input_xi_set_client_pointer(connection.get(), XCB_NONE, pair->id);
  xcb_flush(connection.get());
}

std::optional<std::uint16_t> clientKeyboard(x11::X11Connection& connection, const std::vector<InputDevice>& devices) {
  xcb_connection_t* c = connection.get();
  const auto pointer =
      makeUniqueCPtr(xcb_input_xi_get_client_pointer_reply(c, xcb_input_xi_get_client_pointer(c, XCB_NONE), nullptr));
  std::optional<std::uint16_t> keyboard;
  if (pointer) {
    for (const InputDevice& d : devices) {
      if (d.id == pointer->deviceid && d.use == InputDevice::Use::masterPointer) keyboard = d.attachment;
    }
  }
  if (keyboard) return keyboard;
  // No client pointer chosen yet: the server's first master keyboard, the core one.
  const auto first = std::find_if(devices.begin(), devices.end(),
                                  [](const InputDevice& d) { return d.use == InputDevice::Use::masterKeyboard; });
  if (first == devices.end()) return std::nullopt;
  return first->id;
}

}  // namespace morvelt::linux_desktop
