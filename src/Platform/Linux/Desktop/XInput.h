#pragma once
// The XInput version the keyboard tap needs (internal to the Linux desktop classes).

#include "Platform/Linux/X11/X11Connection.h"

namespace morvelt::linux_desktop {

// Whether the server speaks XInput 2.2 or later (raw events delivered whatever the grabs);
// ask only once the server has the extension.
bool hasXInput22(x11::X11Connection& connection);

}  // namespace morvelt::linux_desktop
