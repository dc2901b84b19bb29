#pragma once
// The caret reader of the Linux desktop: what AT-SPI reads (AtspiCaretReader), and for a
// process's window the frame of the active window when that process made it, read from the X
// server (less the shadow GTK draws around it), else what AT-SPI tells: a terminal such as xterm
// is not on the accessibility bus, and GTK 4 tells its window at the screen's top left. A
// heads-up display then stands by the window rather than in a corner of the screen.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/Accessibility/CaretReading.h"
#include "Platform/Linux/X11/X11Connection.h"

namespace morvelt::linux_desktop {

class LinuxCaretReader final : public CaretReading {
 public:
  // `display`: $DISPLAY when absent; connected on first use.
  explicit LinuxCaretReader(std::unique_ptr<CaretReading> accessibility,
                            std::optional<std::string> display = std::nullopt);

  CaretRead<CaretRange> selectedRange(std::int32_t pid) override { return accessibility_->selectedRange(pid); }
  CaretRead<AXRect> boundsForRange(std::int32_t pid, std::int64_t location, std::int64_t length) override {
    return accessibility_->boundsForRange(pid, location, length);
  }
  CaretRead<AXRect> lineBounds(std::int32_t pid) override { return accessibility_->lineBounds(pid); }
  CaretRead<AXRect> focusedElementFrame(std::int32_t pid) override { return accessibility_->focusedElementFrame(pid); }
  CaretRead<AXRect> focusedWindowFrame(std::int32_t pid) override;

  // The top left of the content of the active window, when `pid` made it, on the screen: the
  // window's origin past the shadow a toolkit that draws its own frame puts around it
  // (_GTK_FRAME_EXTENTS). Where GTK 4 counts its window's coordinates from.
  std::optional<AXRect> contentOrigin(std::int32_t pid);

 private:
  // The active window's frame in root coordinates, when `pid` made it; with `content`, less the
  // shadow its toolkit draws around it.
  std::optional<AXRect> activeWindowFrame(std::int32_t pid, bool content = false);

  std::unique_ptr<CaretReading> accessibility_;
  std::string display_;
  std::mutex connectionLock_;
  std::unique_ptr<x11::X11Connection> connection_;
};

}  // namespace morvelt::linux_desktop
