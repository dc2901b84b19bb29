#pragma once
// Posting keyboard events on an X11 desktop, through XTest. Modifier changes press and
// release the left Shift, Control, Alt and Super keys; a key event with modifier flags holds
// the missing ones around the key; a text is typed character by character on the current
// group's keys where they exist and otherwise on spare keycodes (keycodes without symbols)
// remapped to the character for the time it takes the other clients to read it. A character
// of another group is typed on that group's keys with the group locked for the moment (each
// key event carries its group, so clients read it right however far behind they are); only
// characters of no group need a remapped key. Control characters are refused. Every X event
// is recorded before it is sent, so the tap recognises it.
//
// Given the program's own keyboard (OwnKeyboard), the keys go through its XTest slave with its
// own modifiers and group, while the user's keyboards can all be held. Its keys go where the
// core keyboard's go without any keyboard's focus moving: that keyboard's focus is PointerRoot
// for good, and before the first key after a pause its pointer (grabbed by the program, seen by
// nobody) is moved over a point of the core keyboard's focus window that shows that window (no
// other window covers it there; for a toolkit's 1x1 focus window, a point of the window of the
// same client around it, which the keys pass through on their way up), or, where the core
// keyboard's focus is PointerRoot, to the core pointer. While it types, that point is checked
// again now and then: a window that came over it (a pop-up) moves it to another point, and a
// focus that moved on takes the keys with it, as it would the core keyboard's; without a focus
// they go nowhere. A moment after the last key the pointer goes back to its rest. Without an own
// keyboard the keys go through the core keyboard's XTest slave.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Base/Clock.h"
#include "Platform/Keyboard/KeyEventPoster.h"
#include "Platform/Linux/Desktop/OwnEventRecord.h"
#include "Platform/Linux/Desktop/OwnKeyboard.h"

namespace morvelt::linux_desktop {

class LinuxKeyEventPoster final : public KeyEventPoster {
 public:
  struct Options {
    std::optional<std::string> display;
    std::shared_ptr<OwnEventRecord> ownEvents;  // sharedOwnEventRecord() when absent
    const Clock* clock = nullptr;
    // Pause after each character typed on the group's own keys (a 500-character replacement
    // spends 50 ms in them).
    std::uint64_t keyPauseNS = 100'000;
    // Pause after each character typed on a remapped key.
    std::uint64_t remappedKeyPauseNS = 2'000'000;
    // How long a remapped key keeps its character after its last use before it may be given
    // another one or its symbols back: other clients read the new mapping when they reach the
    // key event, and must still find it there, also on a busy machine.
    std::uint64_t remapSettleNS = 750'000'000;
    // How pauses are made (tests); Pacer-like sleeping by default.
    std::function<void(std::uint64_t)> pause;
    // The keyboard to type through; the core keyboard when absent.
    std::shared_ptr<OwnKeyboard> ownKeyboard;
    // How long after the last key the own keyboard's pointer goes back to its rest: longer than
    // the pauses inside one replacement.
    std::uint64_t restNS = 40'000'000;
    // How long the point the keys go to is trusted before it is checked again.
    std::uint64_t recheckNS = 5'000'000;
  };

  LinuxKeyEventPoster();
  explicit LinuxKeyEventPoster(Options options);
  ~LinuxKeyEventPoster() override;
  LinuxKeyEventPoster(const LinuxKeyEventPoster&) = delete;
  LinuxKeyEventPoster& operator=(const LinuxKeyEventPoster&) = delete;

  // Nothing when there is no display or it lacks XTEST.
  std::unique_ptr<SyntheticEventSource> createSource(std::optional<std::int64_t> defaultUserData) override;
  [[nodiscard]] std::uint64_t currentModifierFlags() const override;

  // Whether the display is reachable and has XTEST.
  [[nodiscard]] bool available() const;
  // The spare keycodes found for typing characters the keyboard lacks (diagnostics).
  [[nodiscard]] std::size_t spareKeycodeCount() const;
  // Waits until the server has taken every event posted so far (one round trip).
  void sync();
  // Whether the keys go through the program's own keyboard.
  [[nodiscard]] bool typesThroughOwnKeyboard() const;
  // Gives every remapped key its symbols back now (waiting out the settle time).
  void restoreRemappedKeys();

  class Engine;

 private:
  std::shared_ptr<Engine> engine_;
};

}  // namespace morvelt::linux_desktop
