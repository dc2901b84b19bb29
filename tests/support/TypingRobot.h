#pragma once
// A typist for the desktop tests: it types with a human's timing (each key held a while, the
// next key often down before the last is up, Shift held across capitals) on a keyboard of its
// own. The X server gives it one as a second master device (a pointer and keyboard pair with
// its own XTest slave, its keyboard's focus set to where the core keyboard's is): its keys
// then come from a device other than the one the program types through, so the program takes
// them for the user's, as it takes a physical keyboard's, and holds them as it would those.
// The server's key repeat is off for the robot's keyboard while the robot lives: a robot starved
// of the processor lets a key go later than meant, and a key held 660 ms would be typed again
// (a person's keyboard does not wait on the processor); how late it was is counted instead, and
// the robot plays at a raised priority where the system allows it.

#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>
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
  // A typist on the server's core keyboard, as a physical keyboard types: its key events come
  // from the keyboard attached to the core keyboard that is not XTest's (Xvfb's own), made with
  // XTest's device events.
  static Result<std::unique_ptr<TypingRobot>, std::string> onCoreKeyboard(const std::string& display);
  // A typist on the core keyboard's XTest keyboard, as xdotool, an on-screen keyboard or a remote
  // desktop's server types the user's keys (the program types there too: such keys cannot be
  // held while it does).
  static Result<std::unique_ptr<TypingRobot>, std::string> onCoreXTestKeyboard(const std::string& display);
  // Adds a master pointer and keyboard pair named "<name> pointer" and "<name> keyboard" to the
  // server of `c`; whether the server took it.
  static bool addMasterPair(xcb_connection_t* c, const std::string& name);
  // The id of the input device named `name`; 0 when there is none.
  static std::uint16_t deviceNamed(xcb_connection_t* c, const std::string& name);
  ~TypingRobot();
  TypingRobot(const TypingRobot&) = delete;
  TypingRobot& operator=(const TypingRobot&) = delete;

  // The key events of `presses` typed with `timing`: presses `gap` apart, each held `hold`
  // (cut short only where the same key comes again), Shift down before a run of capitals and up
  // after its last key is down, and before the next small letter.
  static std::vector<Event> schedule(const std::vector<Press>& presses, const Timing& timing, std::mt19937& random);

  // Gives the robot's keyboard the focus the core keyboard has now (on the core keyboard: has).
  // With `owner`, once that focus rests in a window of that process that the window manager
  // manages: a new window's toolkit may say it has the focus before the window manager gave it
  // (Qt does, when X gave the new window a closed window's id, which _NET_ACTIVE_WINDOW still
  // names), while the core focus is still on the window manager's own window for "no window";
  // a keyboard sent there types into nothing until it is moved again. False when the focus
  // could not be set, or with `owner` did not come there within `timeout` (the robot's focus is
  // then left as it was).
  bool followFocus(pid_t owner = 0, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
  // Sends the events at their times; the times each was sent. The thread that plays asks for the
  // lowest real-time priority (else nice -10, else runs as it is), as a keyboard's timing owes
  // nothing to the processor's load.
  std::vector<std::chrono::steady_clock::time_point> play(const std::vector<Event>& events);
  // One key event now.
  void send(std::uint8_t keycode, bool down);
  // Key repeat on the robot's keyboard (off from the start, as a starved robot would let a key go
  // late; on for a test of a key held until it repeats), as the server's own repeat makes it.
  void setKeyRepeat(bool on);
  // Key events sent together: the server takes them one after the other, before any other
  // client's request.
  void burst(const std::vector<std::pair<std::uint8_t, bool>>& events);
  // Waits until the server has taken everything sent so far.
  void sync();

  // How late the events were sent against their schedule, over every play so far: the most, and
  // how many were more than 100 ms late.
  [[nodiscard]] std::chrono::microseconds mostLate() const noexcept { return mostLate_; }
  [[nodiscard]] int lateEvents() const noexcept { return lateEvents_; }

  [[nodiscard]] std::uint16_t keyboardID() const noexcept { return keyboard_; }
  [[nodiscard]] std::uint16_t xtestKeyboardID() const noexcept { return xtestKeyboard_; }
  // On the core keyboard: the keyboard attached to it whose events the robot makes (0 otherwise).
  [[nodiscard]] std::uint16_t deviceKeyboardID() const noexcept { return deviceKeyboard_; }

 private:
  TypingRobot() = default;
  // A robot with a connection to `display` that speaks XInput 2.
  static Result<std::unique_ptr<TypingRobot>, std::string> connect(const std::string& display);
  // One key event on the robot's keyboard (unflushed).
  void fake(std::uint8_t keycode, bool down);
  xcb_connection_t* connection_ = nullptr;
  bool restoreKeyRepeat_ = false;  // the core keyboard's repeat was on before the robot
  std::chrono::microseconds mostLate_{0};
  int lateEvents_ = 0;
  std::uint16_t pointer_ = 0;
  std::uint16_t keyboard_ = 0;
  std::uint16_t xtestKeyboard_ = 0;
  // The keyboard whose events XTest makes as device events (0: the client pointer's XTest
  // keyboard), and XInput's device key press event.
  std::uint16_t deviceKeyboard_ = 0;
  std::uint8_t deviceKeyPress_ = 0;
  xcb_window_t root_ = XCB_WINDOW_NONE;
};

}  // namespace morvelt::testing
