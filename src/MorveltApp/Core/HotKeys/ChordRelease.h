#pragma once
// Holds back an action that types into the front application until the user has let go of
// the chord's Shift, Control, Option and Command, and of its key where `keyHeld` can tell (on
// X11 the chord's grab holds the keyboard until its key comes up, however the modifiers were let
// go): the state is read at once and then every 10 ms, for at most 2 seconds, after which the
// action is refused. One chord waits at a
// time; a chord pressed meanwhile is ignored, not queued. Main thread; the wait runs on the
// main loop's timers, so the loop keeps handling events between readings.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "MorveltApp/Core/HotKeys/HotkeyID.h"
#include "MorveltApp/Core/Log/LogLine.h"
#include "Platform/Base/Clock.h"
#include "Platform/Base/MainLoop.h"
#include "Platform/Base/Registration.h"
#include "Platform/Keyboard/ModifierState.h"

namespace morvelt::app {

class ChordRelease {
 public:
  static constexpr std::chrono::milliseconds pollInterval{10};
  static constexpr std::chrono::seconds waitLimit{2};
  // Shift, Control, Option and Command of the event flags; Caps Lock and the others never block.
  static constexpr std::uint64_t blocking = 0x1E0000;

  struct Outcome {
    enum class Kind : std::uint8_t {
      released,   // the keys were up and the action ran
      refused,    // the keys stayed down to the limit; the action did not run
      ignored,    // another chord was waiting (`waitingFor`); nothing happened
      cancelled,  // the wait was cancelled; the action did not run
    };
    Kind kind = Kind::released;
    std::chrono::nanoseconds waited{0};
    HotkeyID waitingFor;

    friend bool operator==(const Outcome&, const Outcome&) = default;
  };

  using Action = std::function<void()>;
  using Flags = std::function<std::uint64_t()>;
  using Now = std::function<std::chrono::nanoseconds()>;

  // The modifier flags and the monotonic clock as functions (tests script both).
  ChordRelease(MainLoop& loop, Flags flags, Now now);
  // The desktop's modifier state and clock.
  ChordRelease(MainLoop& loop, const ModifierState& modifiers, const Clock& clock);
  ~ChordRelease() = default;
  ChordRelease(const ChordRelease&) = delete;
  ChordRelease& operator=(const ChordRelease&) = delete;

  // Called when a wait gives up, with the chord and the time waited.
  std::function<void(HotkeyID, std::chrono::nanoseconds)> refused;
  // Receives the record of every outcome ("chord.released chord=correct waitedMs=0").
  std::function<void(const LogLine&)> note;
  // Whether the chord's own key is still down; without it only the modifiers count.
  std::function<bool(HotkeyID)> keyHeld;

  // Runs the action once the blocking modifiers and the chord's key are up (at once when they
  // already are), or refuses; `done` gets the outcome. Returns before the wait.
  void press(HotkeyID id, Action action, std::function<void(const Outcome&)> done = {});
  // Ends the wait in progress without running its action.
  void cancel();

  // The chord whose action waits, if any.
  [[nodiscard]] std::optional<HotkeyID> waiting() const noexcept;

 private:
  struct Wait {
    HotkeyID id;
    Action action;
    std::function<void(const Outcome&)> done;
    std::chrono::nanoseconds start{0};
    Registration timer;
  };

  void check();
  void finish(Outcome outcome);
  void write(const LogLine& line) const;

  MainLoop& loop_;
  Flags flags_;
  Now now_;
  std::optional<Wait> wait_;
};

}  // namespace morvelt::app
