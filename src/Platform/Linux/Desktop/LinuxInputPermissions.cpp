#include "Platform/Linux/Desktop/LinuxInputPermissions.h"

#include <cstdlib>

#include "Platform/Base/SystemClock.h"
#include "Platform/Linux/Atspi/AtspiBus.h"
#include "Platform/Linux/Desktop/XInput.h"
#include "Platform/Linux/X11/X11Connection.h"

namespace morvelt::linux_desktop {
namespace {
constexpr std::uint64_t kKeepNS = 2'000'000'000;
}

LinuxInputPermissions::LinuxInputPermissions() : LinuxInputPermissions(Options{}) {}
LinuxInputPermissions::LinuxInputPermissions(Options options)
    : options_(std::move(options)),
      bus_(std::make_unique<BackgroundProbe<bool>>(
          "com.morvelt.probe.a11ybus", [] { return atspi::AtspiBus::connect(250) != nullptr; },
          std::chrono::nanoseconds(kKeepNS))) {}

LinuxInputPermissions::Display LinuxInputPermissions::display() const {
  std::lock_guard lock(mutex_);
  const std::uint64_t now = SystemClock::shared().uptimeNanoseconds();
  if (displayCheckedNS_ != 0 && now - displayCheckedNS_ < kKeepNS) return display_;
  displayCheckedNS_ = now;
  Display d;
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  d.wayland = wayland != nullptr && *wayland != '\0';
  if (auto c = x11::X11Connection::open(x11::displayName(options_.display))) {
    d.reachable = true;
    d.xtest = c->extensionOpcode("XTEST").has_value();
    if (c->extensionOpcode("XInputExtension")) d.xinput = hasXInput22(*c);
  }
  display_ = d;
  return d;
}

bool LinuxInputPermissions::listenEventGranted() const {
  const Display d = display();
  return d.reachable && d.xinput;
}

bool LinuxInputPermissions::requestListenEvent() {
  {
    std::lock_guard lock(mutex_);
    displayCheckedNS_ = 0;
  }
  return listenEventGranted();
}

bool LinuxInputPermissions::postEventGranted() const {
  const Display d = display();
  return d.reachable && d.xtest;
}

bool LinuxInputPermissions::requestPostEvent() {
  {
    std::lock_guard lock(mutex_);
    displayCheckedNS_ = 0;
  }
  return postEventGranted();
}

bool LinuxInputPermissions::accessibilityTrusted() const { return bus_->value(); }

bool LinuxInputPermissions::promptForAccessibility() {
  bus_->refresh();
  return bus_->value();
}

std::optional<std::string> LinuxInputPermissions::listenEventObstacle() const {
  const Display d = display();
  if (!d.reachable) {
    return d.wayland ? std::string("no X11 display: a Wayland session lets no program listen to the keyboard")
                     : std::string("no X11 display");
  }
  if (!d.xinput) return std::string("the X server lacks XInput 2.2");
  return std::nullopt;
}

}  // namespace morvelt::linux_desktop
