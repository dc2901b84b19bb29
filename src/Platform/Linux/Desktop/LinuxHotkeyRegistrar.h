#pragma once
// Global chords on an X11 desktop: each chord is a passive key grab on the root window, made
// four times (with and without Caps Lock and Num Lock, which must not stop a chord). Command
// is Super, Control is Ctrl, Option is Alt, and the key is found by its position (the virtual
// key code's X keycode). A chord another client grabs already is refused with
// CarbonFailure::alreadyInUse. The grabs follow keymap changes (a new keyboard, other modifier
// keys): a chord is grabbed anew where Num Lock, Super or Alt moved to another modifier.
//
// One X connection of its own, read by a thread that sleeps in poll(); presses and keymap
// changes are handed to the main thread through `deliver`, where everything else happens.
// A chord held down fires once, however long it repeats.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Keyboard/HotkeyRegistrar.h"

namespace morvelt::linux_desktop {

class LinuxHotkeyRegistrar final : public HotkeyRegistrar {
 public:
  struct Options {
    std::optional<std::string> display;  // $DISPLAY when absent
    // Runs a task on the main thread (MainLoop::post). Required: presses arrive through it.
    std::function<void(std::function<void()>)> deliver;
  };

  explicit LinuxHotkeyRegistrar(Options options);
  // Lets go of every grab and ends the thread.
  ~LinuxHotkeyRegistrar() override;
  LinuxHotkeyRegistrar(const LinuxHotkeyRegistrar&) = delete;
  LinuxHotkeyRegistrar& operator=(const LinuxHotkeyRegistrar&) = delete;

  Result<HotkeyToken, CarbonFailure> registerHotkey(std::uint16_t keyCode, std::uint32_t carbonModifiers,
                                                    std::uint32_t carbonID) override;
  void unregister(const HotkeyToken& token) override;
  [[nodiscard]] std::int32_t probe(std::uint16_t keyCode, std::uint32_t carbonModifiers) override;
  void setPressHandler(PressHandler handler) override;
  void setSuspended(bool suspended) override;

  // Whether the display could be reached.
  [[nodiscard]] bool connected() const noexcept;
  // How often grabs were renewed because the keymap moved a modifier or a key; main thread.
  [[nodiscard]] int renewals() const noexcept;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace morvelt::linux_desktop
