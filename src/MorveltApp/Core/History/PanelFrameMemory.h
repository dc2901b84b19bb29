#pragma once
// The history panel's size from one run to the next: kept in the settings under the panel's
// frame name ("MorveltClipboardPanel") as {"width": …, "height": …} in points. A size that is
// missing, unreadable or below the panel's minimum reads as none (the panel's first size);
// where the panel stands is not kept, since it opens under the pointer every time.

#include <memory>
#include <optional>
#include <string_view>

#include "MorveltApp/Core/Settings/SettingsStore.h"
#include "Platform/Base/ScreenRect.h"

namespace morvelt::app {

class PanelFrameMemory final {
 public:
  explicit PanelFrameMemory(std::shared_ptr<SettingsStore> store, std::string_view key);

  // The kept size as a frame at 0, 0; nothing when none is kept.
  [[nodiscard]] std::optional<ScreenRect> size() const;
  // Keeps the frame's size (only when it differs from the one kept).
  void keep(const ScreenRect& frame);

 private:
  std::shared_ptr<SettingsStore> store_;
  std::string key_;
};

}  // namespace morvelt::app
