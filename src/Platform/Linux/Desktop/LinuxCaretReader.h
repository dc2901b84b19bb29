#pragma once
// The caret reader of the Linux desktop: what AT-SPI reads (AtspiCaretReader), and where AT-SPI
// tells nothing of a process's window (a terminal such as xterm is not on the accessibility
// bus), the frame of the active window when that process made it, read from the X server. A
// heads-up display then stands by the terminal rather than in a corner of the screen.

#include <memory>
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

 private:
  // The active window's frame in root coordinates, when `pid` made it.
  std::optional<AXRect> activeWindowFrame(std::int32_t pid);

  std::unique_ptr<CaretReading> accessibility_;
  std::string display_;
  std::unique_ptr<x11::X11Connection> connection_;
};

}  // namespace morvelt::linux_desktop
