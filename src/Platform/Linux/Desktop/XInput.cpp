#include "Platform/Linux/Desktop/XInput.h"

#include <xcb/xinput.h>

#include <algorithm>
#include <cstring>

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

std::optional<std::uint16_t> xtestKeyboardOf(const std::vector<InputDevice>& devices, std::uint16_t master) {
  for (const InputDevice& d : devices) {
    if (d.isXTest() && d.use == InputDevice::Use::slaveKeyboard && d.attachment == master) return d.id;
  }
  return std::nullopt;
}

namespace {

// One change of the device hierarchy as the server reads it: its type and length in 4-byte
// units, then the change's own fields.
bool changeHierarchy(x11::X11Connection& connection, std::vector<std::uint8_t> change, bool check) {
  const auto units = static_cast<std::uint16_t>(change.size() / 4);
  std::memcpy(change.data() + 2, &units, 2);
  const auto* raw = reinterpret_cast<const xcb_input_hierarchy_change_t*>(change.data());
  xcb_connection_t* c = connection.get();
  if (!check) {
    xcb_input_xi_change_hierarchy(c, 1, raw);
    xcb_flush(c);
    return true;
  }
  return !makeUniqueCPtr(xcb_request_check(c, xcb_input_xi_change_hierarchy_checked(c, 1, raw)));
}

}  // namespace

bool addMaster(x11::X11Connection& connection, const std::string& name) {
  // XIAddMaster: type, length, name length, send core events, enable; the name, padded.
  std::vector<std::uint8_t> change(8 + ((name.size() + 3) / 4) * 4, 0);
  const std::uint16_t type = XCB_INPUT_HIERARCHY_CHANGE_TYPE_ADD_MASTER;
  const auto nameLength = static_cast<std::uint16_t>(name.size());
  std::memcpy(change.data(), &type, 2);
  std::memcpy(change.data() + 4, &nameLength, 2);
  change[6] = 1;
  change[7] = 1;
  std::memcpy(change.data() + 8, name.data(), name.size());
  return changeHierarchy(connection, std::move(change), true);
}

void removeMaster(x11::X11Connection& connection, std::uint16_t device) {
  // XIRemoveMaster: type, length, the device, return mode (the slaves float), pad, return
  // pointer and keyboard.
  std::vector<std::uint8_t> change(12, 0);
  const std::uint16_t type = XCB_INPUT_HIERARCHY_CHANGE_TYPE_REMOVE_MASTER;
  std::memcpy(change.data(), &type, 2);
  std::memcpy(change.data() + 4, &device, 2);
  change[6] = XCB_INPUT_CHANGE_MODE_FLOAT;
  (void)changeHierarchy(connection, std::move(change), false);
}

std::optional<xcb_window_t> focusOf(x11::X11Connection& connection, std::uint16_t keyboard) {
  xcb_connection_t* c = connection.get();
  const auto reply = makeUniqueCPtr(xcb_input_xi_get_focus_reply(c, xcb_input_xi_get_focus(c, keyboard), nullptr));
  if (!reply) return std::nullopt;
  return reply->focus;
}

int removeLeftoverKeyboards(x11::X11Connection& connection, const std::string& name) {
  const auto isPairOf = [&](const std::string& device) {
    const std::string suffix = " keyboard";
    if (device.size() < name.size() + suffix.size() || device.compare(0, name.size(), name) != 0 ||
        device.compare(device.size() - suffix.size(), suffix.size(), suffix) != 0) {
      return false;
    }
    const std::string middle = device.substr(name.size(), device.size() - name.size() - suffix.size());
    return middle.empty() ||
           (middle.size() > 1 && middle[0] == ' ' &&
            std::all_of(middle.begin() + 1, middle.end(), [](char c) { return c >= '0' && c <= '9'; }));
  };
  xcb_connection_t* c = connection.get();
  int removed = 0;
  for (const InputDevice& d : inputDevices(connection)) {
    if (d.use != InputDevice::Use::masterKeyboard || !isPairOf(d.name)) continue;
    const xcb_atom_t claim = connection.atom("_MORVELT_KEYBOARD_" + std::to_string(d.id));
    const auto owner = makeUniqueCPtr(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, claim), nullptr));
    if (owner && owner->owner != XCB_WINDOW_NONE) continue;
    removeMaster(connection, d.id);
    ++removed;
  }
  if (removed > 0) (void)makeUniqueCPtr(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  return removed;
}

}  // namespace morvelt::linux_desktop
