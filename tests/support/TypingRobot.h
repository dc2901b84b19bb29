#pragma once
// A typist for the desktop tests: it types with a human's timing (each key held a while, the
// next key often down before the last is up, Shift held across capitals) on a keyboard of its
// own. The X server gives it one as a second master device (a pointer and keyboard pair with
// its own XTest slave, its keyboard's focus set to where the core keyboard's is): its keys
// then come from a device other than the one the program types through, so the program takes
// them for the user's, as it takes a physical keyboard's, and holds them as it would those.

#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <xcb/xcb.h>

#include "Platform/Base/Result.h"

namespace morvelt::testing {

class TypingRobot {
 public:
  // How long keys are held and how far apart their presses are, in milliseconds.
  struct Timing {
    int holdMin = 40, holdMax = 160;
    int gapMin = 30, gapMax = 250;

    static Timing human() { return {}; }
    // Fast bursts: short gaps, so that nearly every key rolls over into the next.
    static Timing fast() { return {40, 120, 30, 70}; }
  };
  // One key to type: the X keycode, and whether Shift is to be held for it.
  struct Press {
    std::uint8_t keycode = 0;
    bool shift = false;
  };
  // One key event of a schedule, at its time from the schedule's start.
  struct Event {
    std::chrono::microseconds at{0};
    std::uint8_t keycode = 0;
    bool down = false;
  };

  static constexpr std::uint8_t shiftKeycode = 50;  // Shift_L

  // Makes the robot's device (named `name`) on `display`, with the keyboard layouts (setxkbmap's
  // -layout and -variant) the core keyboard has; why not, when it cannot. (A client that starts
  // after it may be given the robot's pair as its own, and then reads the layouts from it.)
  static Result<std::unique_ptr<TypingRobot>, std::string> start(const std::string& display,
                                                                 const std::string& layouts = "us,ua,ru",
                                                                 const std::string& variants = ",winkeys,",
                                                                 const std::string& name = "morvelt typing robot");
  // A typist on the server's core keyboard, through its XTest slave, as a remote desktop's
  // server, an on-screen keyboard or xdotool types the user's keys (and on the core keyboard, as
  // a physical keyboard does).
  static Result<std::unique_ptr<TypingRobot>, std::string> onCoreKeyboard(const std::string& display);
  ~TypingRobot();
  TypingRobot(const TypingRobot&) = delete;
  TypingRobot& operator=(const TypingRobot&) = delete;

  // The key events of `presses` typed with `timing`: presses `gap` apart, each held `hold`
  // (cut short only where the same key comes again), Shift down before a run of capitals and up
  // after its last key is down, and before the next small letter.
  static std::vector<Event> schedule(const std::vector<Press>& presses, const Timing& timing, std::mt19937& random);

  // Gives the robot's keyboard the focus the core keyboard has now (on the core keyboard: has).
  bool followFocus();
  // Sends the events at their times; the times each was sent.
  std::vector<std::chrono::steady_clock::time_point> play(const std::vector<Event>& events);
  // One key event now.
  void send(std::uint8_t keycode, bool down);
  // Key events sent together: the server takes them one after the other, before any other
  // client's request.
  void burst(const std::vector<std::pair<std::uint8_t, bool>>& events);
  // Waits until the server has taken everything sent so far.
  void sync();

  [[nodiscard]] std::uint16_t keyboardID() const noexcept { return keyboard_; }
  [[nodiscard]] std::uint16_t xtestKeyboardID() const noexcept { return xtestKeyboard_; }

 private:
  TypingRobot() = default;
  // A robot with a connection to `display` that speaks XInput 2.
  static Result<std::unique_ptr<TypingRobot>, std::string> connect(const std::string& display);
  xcb_connection_t* connection_ = nullptr;
  std::uint16_t pointer_ = 0;
  std::uint16_t keyboard_ = 0;
  std::uint16_t xtestKeyboard_ = 0;
};

}  // namespace morvelt::testing
