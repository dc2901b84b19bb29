#pragma once
// The desktop's appearance settings and their change notices. On Linux they come from the XDG
// desktop portal's and GNOME's interface settings and the accessibility bus; the application's
// toolkit layer fills what the desktop leaves open.

#include <functional>

#include "Platform/Base/Registration.h"
#include "Platform/Session/DesktopAppearance.h"

namespace morvelt {

class AppearanceSource {
 public:
  virtual ~AppearanceSource() = default;
  // The settings as last known; cheap, any thread.
  [[nodiscard]] virtual DesktopAppearance read() const = 0;
  // Calls `changed` (on a thread of the source's own) after any setting may have changed.
  virtual Registration observe(std::function<void()> changed) = 0;
};

}  // namespace morvelt
