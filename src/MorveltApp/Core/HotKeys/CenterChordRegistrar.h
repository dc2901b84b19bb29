#pragma once
// The settings window's chord registrar over the hot-key centre: a recorded chord becomes the
// action's live chord as the centre rebinds it (the never-correct chord is armed only by its
// offers), and the centre's refusals read as the window's.

#include "MorveltApp/Core/HotKeys/HotkeyCenter.h"
#include "MorveltApp/Core/Preferences/ChordRegistrar.h"

namespace morvelt::app {

class CenterChordRegistrar final : public ChordRegistrar {
 public:
  explicit CenterChordRegistrar(HotkeyCenter& center) : center_(center) {}
  std::optional<Failure> registerChord(HotkeyID id, const HotkeyBinding& chord) override;

 private:
  HotkeyCenter& center_;
};

}  // namespace morvelt::app
