#pragma once
// What the executable's entry point checks of the key monitor before anything starts.

#include <cstdint>

namespace morvelt::keytap {

struct KeyMonitorLinkage {
  // The events the key monitor listens to: key down (10), key up (11), modifier change (12)
  // and the left (1), right (3) and other (25) mouse-down kinds.
  static constexpr std::uint64_t expectedEventMask = 0x2001C0A;
};

}  // namespace morvelt::keytap
