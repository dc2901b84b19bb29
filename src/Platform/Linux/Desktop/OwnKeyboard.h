#pragma once
// The program's own keyboard on an X11 desktop: a master pointer and keyboard pair of its own
// ("morvelt pointer", "morvelt keyboard"), made with XInput 2's hierarchy request, through whose
// XTest slave the program types (internal to the Linux desktop classes). Every keyboard that
// carries the user's keys (the core keyboard, with the physical keyboards and the core XTest
// keyboard that remote desktops, on-screen keyboards and xdotool type through, and any other
// master) can then be held while the program types; and the program's modifiers and group are
// its own: a Shift the user holds never reaches the program's keys, and the group the program
// locks to type another layout's letters never reaches the user's.
//
// The pair's keyboard has the core keyboard's keymap (`copyKeymap`, again whenever that
// changes: the server moves the group number, not the symbols, and the applications read the
// symbols from their own keymap of the core keyboard). Its keys never repeat.
//
// No other client ever sees the pair's focus or pointer. The keyboard's focus stays what a new
// master starts with, PointerRoot, for good: its keys go to the window under the pair's
// pointer, and window managers, which follow every keyboard's focus (metacity, kwin and others
// take a second keyboard's focus leaving a window for the window losing the focus), hear
// nothing of it. The pointer is grabbed by this object for as long as the pair lives, with a
// cursor of no pixels: while grabbed its crossings and motion go to nobody but the grab, and no
// cursor of it is drawn. To type into a window the poster moves the pointer over it; between
// typings it rests over a window of its own (`rest`), a 1x1 input-only window, so that it sits
// in no application's window (where it would keep the server from telling that window of the
// core pointer coming and going).
//
// The pair is removed with the object. A running copy claims its pair for as long as it runs
// (it owns a selection named after the keyboard): a pair of this name that nobody claims was
// left by a program that ended without removing it and goes; another running copy's pair is
// never taken (the second copy makes "morvelt 2").

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Linux/X11/X11Connection.h"

namespace morvelt::linux_desktop {

class OwnKeyboard {
 public:
  struct Devices {
    std::uint16_t pointer = 0;
    std::uint16_t keyboard = 0;
    std::uint16_t xtestKeyboard = 0;
    std::uint16_t coreKeyboard = 0;  // the user's: the server's core keyboard
  };

  // Makes the pair on `display` ($DISPLAY when absent), or nothing when the server has no
  // XInput 2.2, XTest or XKB, or refuses a new master. Round trips, with the server grabbed for
  // the moment it takes to choose and claim the pair.
  static std::unique_ptr<OwnKeyboard> add(const std::optional<std::string>& display,
                                          const std::string& name = "morvelt");
  // Removes the pair.
  ~OwnKeyboard();
  OwnKeyboard(const OwnKeyboard&) = delete;
  OwnKeyboard& operator=(const OwnKeyboard&) = delete;

  [[nodiscard]] const Devices& devices() const noexcept { return devices_; }
  // The pair's name ("morvelt", or "morvelt 2" beside another running copy).
  [[nodiscard]] const std::string& name() const noexcept { return name_; }

  // Gives the pair's keyboard and its XTest slave the core keyboard's keymap as it is now
  // (round trips), unless they have it already. Whether they have it. Any thread.
  bool copyKeymap();

  // Where the pointer rests, in root coordinates, and the window it rests over.
  struct Rest {
    std::int32_t x = 0;
    std::int32_t y = 0;
    xcb_window_t window = XCB_WINDOW_NONE;
  };
  [[nodiscard]] Rest rest() const noexcept { return rest_; }
  // Whether the pointer is grabbed, hidden and out of every other client's sight.
  [[nodiscard]] bool pointerHidden() const noexcept { return pointerHidden_; }

 private:
  explicit OwnKeyboard(std::unique_ptr<x11::X11Connection> connection) : connection_(std::move(connection)) {}
  bool makePair(const std::string& name);
  bool claimed(std::uint16_t keyboard);
  void hidePointer();
  void stopRepeat();

  std::mutex mutex_;
  std::unique_ptr<x11::X11Connection> connection_;
  Devices devices_;
  std::string name_;
  Rest rest_;
  bool pointerHidden_ = false;
  std::vector<std::uint8_t> copied_;  // the keymap last given, as it went
};

}  // namespace morvelt::linux_desktop
