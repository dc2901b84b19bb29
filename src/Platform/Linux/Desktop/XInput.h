#pragma once
// The XInput version the keyboard tap needs, and the input devices as the server lists them
// (internal to the Linux desktop classes).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Linux/X11/X11Connection.h"

namespace morvelt::linux_desktop {

// Whether the server speaks XInput 2.2 or later (raw events delivered whatever the grabs);
// ask only once the server has the extension.
bool hasXInput22(x11::X11Connection& connection);

// One input device: a master (a pointer and keyboard pair with its own focus and state) or a
// slave (a device whose events come out of its master, or of no master when floating).
struct InputDevice {
  enum class Use : std::uint8_t { masterPointer, masterKeyboard, slavePointer, slaveKeyboard, floatingSlave };
  std::uint16_t id = 0;
  Use use = Use::floatingSlave;
  std::uint16_t attachment = 0;  // a master's paired master; a slave's master
  std::string name;

  // XTest's own slaves ("… XTEST keyboard"): one per master, where a client's XTest input enters.
  [[nodiscard]] bool isXTest() const { return name.find("XTEST") != std::string::npos; }
};

// The devices of the server, in its order; empty when it cannot say.
std::vector<InputDevice> inputDevices(x11::X11Connection& connection);

// Makes the server's core pointer and keyboard pair ("Virtual core pointer") this connection's
// own, so that its core input, XTest's among it, and its requests for "the core keyboard" use
// that pair, also when another pair exists (the server may otherwise give a client any pair).
void pinClientPointer(x11::X11Connection& connection);

// The master keyboard through which this connection's core input (XTest key events among it)
// goes: the one paired with its client pointer. Nothing when the server cannot say.
std::optional<std::uint16_t> clientKeyboard(x11::X11Connection& connection, const std::vector<InputDevice>& devices);
// The XTest keyboard attached to master keyboard `master`, where that master's XTest key events
// enter; nothing when it has none.
std::optional<std::uint16_t> xtestKeyboardOf(const std::vector<InputDevice>& devices, std::uint16_t master);

// Adds a master pointer and keyboard pair: "<name> pointer" and "<name> keyboard", each with an
// XTest slave ("<name> XTEST keyboard"). Whether the server took the request (it answers first).
bool addMaster(x11::X11Connection& connection, const std::string& name);
// Removes the master pair of `device` (its pointer or its keyboard); slaves attached to it float.
void removeMaster(x11::X11Connection& connection, std::uint16_t device);

// Removes the pairs "<name> keyboard" and "<name> <number> keyboard" that no running program
// claims (a selection "_MORVELT_KEYBOARD_<id>" with an owner): what an earlier version of the
// program added and left when it was killed. How many went.
int removeLeftoverKeyboards(x11::X11Connection& connection, const std::string& name);

// The window a master keyboard's keys go to (XCB_NONE, or XCB_INPUT_FOCUS_POINTER_ROOT for the
// window under its pointer); nothing when the server cannot say.
std::optional<xcb_window_t> focusOf(x11::X11Connection& connection, std::uint16_t keyboard);

}  // namespace morvelt::linux_desktop
