#pragma once
// The modifier keys held now on an X11 desktop, from the server's XKB state on a connection of
// its own: the keys held down (Super is Command, Alt and AltGr are Option) and a locked Caps Lock;
// any other key held, from the server's key map.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/Keyboard/ModifierState.h"

namespace morvelt::x11 {
class X11Connection;
}

namespace morvelt::linux_desktop {

class LinuxModifierState final : public ModifierState {
 public:
  explicit LinuxModifierState(const std::optional<std::string>& display = std::nullopt);
  ~LinuxModifierState() override;
  LinuxModifierState(const LinuxModifierState&) = delete;
  LinuxModifierState& operator=(const LinuxModifierState&) = delete;

  [[nodiscard]] std::uint64_t currentFlags() const override;
  [[nodiscard]] bool keyHeld(std::uint16_t keyCode) const override;
  [[nodiscard]] bool connected() const noexcept { return connection_ != nullptr; }

 private:
  mutable std::mutex mutex_;
  std::unique_ptr<x11::X11Connection> connection_;
};

}  // namespace morvelt::linux_desktop
