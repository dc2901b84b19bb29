#pragma once
// One hold on the user's keys, begun by the key tap at the event it is handling (a word's end,
// KeyEventTap::holdKeys): from there on, what the user presses waits and goes through when the
// hold ends, in order and with the modifiers it was typed with. The program's own synthetic
// events are never held. A hold ends when released (or destroyed), and never later than the
// limit it was begun with, or than the end the program's typing asked for (`keep`).
//
// A hold that cannot keep the user's keys back (a keyboard the program types through carried
// them, another hold was on, the system refused or was too slow) never settles: the word it
// was begun for is left as typed.

#include <cstdint>
#include <optional>

namespace morvelt {

class KeyboardHold {
 public:
  // Implementations release the hold when destroyed.
  virtual ~KeyboardHold() = default;

  // Waits at most `timeoutNS` until the hold is in place. Then how many of the user's key
  // presses (modifier keys aside) reached the applications after the event the hold began at:
  // keys typed before the system took the hold, or on a keyboard it could not hold. Nothing when
  // no key is held (the system refused, the hold did not take in time, or it has ended). Any
  // thread but the tap's.
  virtual std::optional<std::int64_t> settle(std::uint64_t timeoutNS) = 0;
  // Lets the keys go, after everything the program has posted so far. Any thread but the tap's;
  // later calls do nothing.
  virtual void release() = 0;
  // Before `release`: the farthest offset the program's typing under the hold moved the field's
  // caret to, as the field showed it. A hold that gives the keys back by the field's answers tells
  // those from late ones to that typing by it.
  virtual void typedTo(std::int64_t /*caret*/) {}
  // How long the hold before kept the key this hold began at (a word's end typed while the keys
  // of the word before were held, given back since): the key went down that long before it
  // reached the tap. 0 for a key that came straight from the keyboard.
  [[nodiscard]] virtual std::uint64_t keptBeforeNS() const { return 0; }
  // Whether the keys are held now.
  [[nodiscard]] virtual bool holding() const = 0;
  // Before the program types under the hold: the hold stays on at least `forNS` from now (its
  // end moves out, never in), so that the typing never meets its end. False when it is no longer
  // on. Any thread but the tap's.
  virtual bool keep(std::uint64_t forNS) = 0;
};

}  // namespace morvelt
