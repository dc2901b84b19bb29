#pragma once
// The settings and first-run windows' chord registrar over the application's hot-key centre:
// a chord another of our actions holds is a duplicate, one the desktop refuses is refused with
// the desktop's status.

#include <functional>

#include "MorveltApp/Core/HotKeys/HotkeyCenter.h"
#include "MorveltApp/Core/Preferences/ChordRegistrar.h"

namespace morvelt::app {

class HotkeyCenterRegistrar final : public ChordRegistrar {
 public:
  explicit HotkeyCenterRegistrar(HotkeyCenter& center) : center_(center) {}
  std::optional<Failure> registerChord(HotkeyID id, const HotkeyBinding& chord) override;

 private:
  HotkeyCenter& center_;
};

}  // namespace morvelt::app
