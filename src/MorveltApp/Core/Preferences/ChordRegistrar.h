#pragma once
// What the settings window needs of the hot-key centre: registering one action's chord with
// the desktop, and why that failed. The hot-key centre is the application's implementation;
// InMemoryChordRegistrar serves the tests.

#include <cstdint>
#include <optional>
#include <string>

#include "MorveltApp/Core/HotKeys/HotkeyBinding.h"
#include "MorveltApp/Core/HotKeys/HotkeyID.h"

namespace morvelt::app {

class ChordRegistrar {
 public:
  struct Failure {
    enum class Kind : std::uint8_t {
      duplicate,  // the chord is registered for another of our actions (`other`)
      refused,    // the desktop refused it, most often because another program holds it (`status`)
    };
    Kind kind = Kind::refused;
    HotkeyID other;
    long long status = 0;

    static Failure duplicate(HotkeyID other) { return {Kind::duplicate, other, 0}; }
    static Failure refused(long long status) { return {Kind::refused, {}, status}; }

    // "This chord is already assigned to: " and the other action's title, or "The system
    // refused to register it (" the status ")"; localised.
    [[nodiscard]] std::string message() const;
    friend bool operator==(const Failure&, const Failure&) = default;
  };

  virtual ~ChordRegistrar() = default;
  // Makes `chord` the action's registered chord (the previous one is let go); nothing on success.
  virtual std::optional<Failure> registerChord(HotkeyID id, const HotkeyBinding& chord) = 0;
};

}  // namespace morvelt::app
