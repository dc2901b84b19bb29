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
// The keys go through the core keyboard's XTest keyboard, as the user's go through the core
// keyboard: every application takes them as it takes the user's (Chromium and the applications
// built on it take keys from one master keyboard alone; Qt 5 reads the group and Shift of the
// core keyboard's state, not of the event). The user's keys are held meanwhile
// (LinuxKeyboardHold), so the group locked for a moment never reaches them.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Base/Clock.h"
#include "Platform/Keyboard/KeyEventPoster.h"
#include "Platform/Linux/Desktop/OwnEventRecord.h"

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
  // The typing under a hold on the user's keys begins: the caret stands where the user left it
  // (CaretExcursion).
  void beginTyping();
  // Stops the typing: no key goes down from now on (a text under way stops at its next
  // character) until `resumeTyping`. What the typing holds is let go of (the modifiers, a key
  // whose release is due, the group locked for it), the caret goes back where the typing began
  // (a selection it made is let go of, arrows it stepped over the text with are undone; not once
  // it typed), and the server has taken that when this returns; it waits a moment at the most
  // for a character under way, which lets go of its own.
  void stopTyping();
  void resumeTyping();
  // Gives every remapped key its symbols back now (waiting out the settle time).
  void restoreRemappedKeys();

  class Engine;

 private:
  std::shared_ptr<Engine> engine_;
};

}  // namespace morvelt::linux_desktop
