#pragma once
// Keeps the user's keys from reaching the applications for the moment the program types into
// one of them: what the user presses meanwhile waits, and goes through afterwards, in order and
// with the modifiers it was typed with. The program's own synthetic events are never held.

#include <cstdint>

#include "Platform/Base/Registration.h"

namespace morvelt {

class KeyboardHold {
 public:
  virtual ~KeyboardHold() = default;

  // Starts holding the user's keys; the hold lasts until the returned handle is reset or
  // destroyed, and never longer than `limitNS`. An inactive handle when nothing could be held
  // (the keys then flow as usual). Holds may overlap: the keys go when the last one ends.
  // Any thread.
  virtual Registration hold(std::uint64_t limitNS) = 0;
  // Whether the user's keys are held at this moment. Any thread.
  [[nodiscard]] virtual bool holding() const = 0;
};

}  // namespace morvelt
