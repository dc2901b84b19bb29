#pragma once
// "--tap-check": the build's label, where the program lives, and whether the three things the
// live correction needs are in place: reading other applications (the desktop's AT-SPI bus
// answers), sending keys (the X server has XTEST) and listening to the keyboard (as the live
// tap itself judges it: an X11 display with XInput 2.2). It asks for nothing and switches
// nothing on.

#include <filesystem>
#include <functional>
#include <memory>

#include "MorveltApp/Console/Console.h"
#include "MorveltApp/Core/ProcessValues.h"
#include "Platform/Session/InputPermissions.h"

namespace morvelt::console {

struct TapCheckEnvironment {
  std::shared_ptr<InputPermissions> permissions;
  std::filesystem::path program;  // the running executable
  // Whether the application already runs for this user (its live correction then listens
  // there, not from the next start).
  std::function<bool()> applicationRunning;

  // The desktop's permissions ($DISPLAY, the session bus), the running executable and the
  // running copy's socket.
  static TapCheckEnvironment system();
};

// "--tap-check"; gives the exit status: 1 while anything the live correction needs is missing.
int runTapCheck(const app::ProcessValues& values, ConsoleOutput& out, const TapCheckEnvironment& environment);

}  // namespace morvelt::console
