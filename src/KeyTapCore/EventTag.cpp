#include "KeyTapCore/EventTag.h"

namespace morvelt::keytap {

std::string_view name(InjectionSubsystem subsystem) noexcept {
  switch (subsystem) {
    case InjectionSubsystem::correction: return "correction";
    case InjectionSubsystem::revert: return "revert";
    case InjectionSubsystem::clipboardPaste: return "clipboardPaste";
    case InjectionSubsystem::selfTest: return "selfTest";
    case InjectionSubsystem::chordProbe: return "chordProbe";
    case InjectionSubsystem::selectionProbe: return "selectionProbe";
  }
  return "";
}

}  // namespace morvelt::keytap
