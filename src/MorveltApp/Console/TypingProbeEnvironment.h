#pragma once
// What the console probes that type into another application or select in it
// ("--chord-probe", "--selection-check") use of the desktop: the permissions, the application
// in front and its focused field, secure input, the key poster, time, and the profiles that
// say where they may type.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KeyTapCore/ProfileTable.h"
#include "Platform/Accessibility/AccessibilityReader.h"
#include "Platform/Base/Clock.h"
#include "Platform/Base/Result.h"
#include "Platform/Keyboard/KeyEventPoster.h"
#include "Platform/Session/FrontApplication.h"
#include "Platform/Session/InputPermissions.h"
#include "Platform/Session/SecureInput.h"

namespace morvelt::console {

struct TypingProbeEnvironment {
  std::shared_ptr<InputPermissions> permissions;
  std::shared_ptr<FrontApplication> front;
  std::shared_ptr<SecureInput> secureInput;
  std::shared_ptr<AccessibilityReader> accessibility;
  std::shared_ptr<KeyEventPoster> poster;  // also the user's modifier keys
  std::shared_ptr<const Clock> clock;      // time stamps and the polls' deadlines
  // Sleeps the thread (the poster's pauses, the polls' intervals).
  std::function<void(std::uint64_t nanoseconds)> wait;
  // Lets time pass while the target works (the countdown, the pauses between steps).
  std::function<void(std::chrono::milliseconds)> idle;
  // The user's own application profiles; why they cannot be read.
  std::function<Result<std::vector<keytap::AppProfile>, std::string>()> userProfiles;
  std::string ownApplicationID;  // this program's application id
  // The version of an application, or "?".
  std::function<std::string(const RunningApplication&)> version;
  // Whether the user asked the probe to stop (SIGINT, SIGTERM, SIGHUP): it then stops at its
  // next step, in order, and its keyboard goes from the X server with it.
  std::function<bool()> interrupted = [] { return false; };
  // Whether an input method stands between the keyboard and the process (never when absent).
  std::function<bool(std::int32_t)> inputMethod;

  // The desktop (X11, the accessibility bus) and the user's profiles from the rules database
  // (or the legacy profiles file the database has not taken over yet).
  static TypingProbeEnvironment system();
};

}  // namespace morvelt::console
