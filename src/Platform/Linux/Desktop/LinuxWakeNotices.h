#pragma once
// Wake notices from logind: the signal PrepareForSleep of org.freedesktop.login1.Manager on
// the system bus, sent with true before the computer sleeps and with false after it woke. The
// bus is listened to on a thread of its own; each wake is handed to the main loop. Only the
// bus name org.freedesktop.login1 (which the system bus lets logind alone own) is listened to.
// Without a system bus, or when it cannot be reached within a second, nothing is ever called.

#include <memory>
#include <optional>
#include <string>

#include "Platform/Base/MainLoop.h"
#include "Platform/Session/WakeNotices.h"

namespace morvelt::linux_desktop {

class LinuxWakeNotices final : public WakeNotices {
 public:
  // DBUS_SYSTEM_BUS_ADDRESS, else the standard socket when it exists; nothing otherwise.
  [[nodiscard]] static std::optional<std::string> systemBusAddress();

  // Listens on the bus at `busAddress` (none: never listens). `mainLoop` outlives the object.
  explicit LinuxWakeNotices(MainLoop& mainLoop, std::optional<std::string> busAddress = systemBusAddress());
  ~LinuxWakeNotices() override;
  LinuxWakeNotices(const LinuxWakeNotices&) = delete;
  LinuxWakeNotices& operator=(const LinuxWakeNotices&) = delete;

  Registration observe(std::function<void()> onWake) override;

  // Whether the signal subscription is in place (the bus answered); blocks at most until the
  // listening thread has finished connecting.
  [[nodiscard]] bool listening() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
  struct Listener;
  std::unique_ptr<Listener> listener_;
};

}  // namespace morvelt::linux_desktop
