#pragma once
// Where the engine learns the user's keyboard layouts: which are installed and enabled,
// which is active, the physical keyboard type, and each layout's key-layout data.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace morvelt::layout {

// One installed keyboard layout as the system describes it.
struct InstalledLayout {
  std::string sourceID;                     // the input-source identifier ("com.apple.keylayout.US")
  std::string localizedName;                // the display name; the identifier when the system gives none
  std::vector<std::uint8_t> keyLayoutData;  // a private copy of the key-layout data (KeyLayoutDecoder)
  bool isASCIICapable = false;
  bool isEnabled = false;

  friend bool operator==(const InstalledLayout&, const InstalledLayout&) = default;
};

// The system's layouts. Implementations may be called from any thread.
class LayoutSource {
 public:
  virtual ~LayoutSource() = default;
  [[nodiscard]] virtual std::vector<InstalledLayout> installedKeyboardLayouts() = 0;
  [[nodiscard]] virtual std::optional<std::string> currentKeyboardLayoutSourceID() = 0;
  [[nodiscard]] virtual std::uint32_t currentKeyboardType() = 0;
};

}  // namespace morvelt::layout
