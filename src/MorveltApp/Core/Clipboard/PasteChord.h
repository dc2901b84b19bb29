#pragma once
// The paste key as the user presses it by hand: the chord paste-back posts, named the way the
// desktop names it. Paste-back sends the command modifier as Control, so the usual paste key is
// "Ctrl+V", and a terminal's "Ctrl+Shift+V".

#include <string>

#include "ClipCore/PasteKey.h"
#include "ClipCore/PastePreflight.h"

namespace morvelt::app::PasteChord {

// The modifiers in the order Ctrl, Alt, Shift, then the key cap at the key's position, joined
// with "+".
[[nodiscard]] std::string display(const clip::PasteKey& key);

// The chord of the usual paste key ("Ctrl+V").
[[nodiscard]] std::string standard();

// The sentence of a paste that could only copy, naming the key its target pastes with (the
// usual one when the paste stopped before it looked the key up); empty for a paste.
[[nodiscard]] std::string copiedOnlyText(const clip::PasteOutcome& outcome);

}  // namespace morvelt::app::PasteChord
