#pragma once
// Posting synthetic keyboard events. A source is one private event source: every event it
// posts carries a 64-bit user data (the program's tag), by which the tap recognises it.
// The Linux implementation posts with XTest (typing a text by remapping a spare keycode)
// and records each post so that its own events can be recognised when they come back.

#include <cstdint>
#include <memory>
#include <optional>

#include "Platform/Keyboard/KeyEvents.h"

namespace morvelt {

class SyntheticEventSource {
 public:
  virtual ~SyntheticEventSource() = default;
  // Posts one event at `location`; false when the event could not be made.
  virtual bool post(const SyntheticKeyEvent& event, EventTapLocation location) = 0;
};

class KeyEventPoster {
 public:
  virtual ~KeyEventPoster() = default;
  // A private event source whose events carry `defaultUserData` unless an event sets its own;
  // nothing when the system cannot create one.
  virtual std::unique_ptr<SyntheticEventSource> createSource(std::optional<std::int64_t> defaultUserData) = 0;
  // The modifier flags the keyboard holds now (the user's Shift, Control, Option, Command,
  // Caps Lock), across all keyboards.
  [[nodiscard]] virtual std::uint64_t currentModifierFlags() const = 0;
};

}  // namespace morvelt
