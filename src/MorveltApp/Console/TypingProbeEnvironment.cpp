#include "MorveltApp/Console/TypingProbeEnvironment.h"

#include <thread>

#include "KeyTapCore/CGEventPoster.h"
#include "MorveltApp/Console/Console.h"
#include "MorveltApp/Console/UserProfiles.h"
#include "Platform/Base/SystemClock.h"
#include "Platform/Base/TerminationLatch.h"
#include "Platform/Linux/Desktop/LinuxDesktop.h"

namespace morvelt::console {

TypingProbeEnvironment TypingProbeEnvironment::system() {
  auto desktop = std::make_shared<linux_desktop::LinuxDesktop>();
  TypingProbeEnvironment environment;
  environment.permissions = std::shared_ptr<InputPermissions>(desktop, &desktop->permissions());
  environment.front = std::shared_ptr<FrontApplication>(desktop, &desktop->front());
  environment.secureInput = std::shared_ptr<SecureInput>(desktop, &desktop->secureInput());
  environment.accessibility = std::shared_ptr<AccessibilityReader>(desktop, &desktop->accessibility());
  environment.poster = std::shared_ptr<KeyEventPoster>(desktop, &desktop->poster());
  environment.clock = std::shared_ptr<const Clock>(std::shared_ptr<void>(), &SystemClock::shared());
  environment.wait = [](std::uint64_t ns) { keytap::Pacer::wait(ns); };
  environment.idle = [](std::chrono::milliseconds time) { std::this_thread::sleep_for(time); };
  // The signals stay held for these probes (entry::run): one that came stops the probe.
  environment.interrupted = [] { return TerminationLatch::first() != 0; };
  environment.userProfiles = systemUserProfiles;
  environment.ownApplicationID = std::string(console::ownApplicationID);
  // Linux applications publish no version of their own that the desktop could read.
  environment.version = [](const RunningApplication&) { return std::string("?"); };
  environment.inputMethod = [desktop](std::int32_t pid) { return desktop->inputMethods().inPath(pid); };
  return environment;
}

}  // namespace morvelt::console
