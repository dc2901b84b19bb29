#pragma once
// The caret reader over AT-SPI2: the focused element of a process (the focus watcher's when it
// has one, else a bounded walk of the application's active window), the caret or selection of
// its text, the screen extents of characters and of the caret's line, the element's and the
// active window's extents. Each read takes at most 0.2 s in all; a process that let one read run
// out of time is not asked again for a second (its reads fail at once), so a frozen
// application holds the caller up once, not at every rung. Password fields are never read: the
// text reads on one fail with attributeUnsupported before anything of its text is asked.
// A toolkit that counts from its window's top left only (GTK 4) is read in its window's
// coordinates and moved by where that window's content stands on the screen, when the reader was
// told how to find it (`setWindowOrigin`).

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "Platform/Accessibility/CaretReading.h"
#include "Platform/Linux/Atspi/AtspiBus.h"
#include "Platform/Linux/Atspi/AtspiFocusWatcher.h"
#include "Platform/Linux/Atspi/LinuxAccessibilityReader.h"

namespace morvelt::atspi {

class AtspiCaretReader final : public CaretReading {
 public:
  // Every read of one operation together, at most.
  static constexpr float messagingTimeout = 0.2f;
  // How long a process that ran out of time is left alone.
  static constexpr std::chrono::milliseconds unresponsivePause{1000};

  // The bus and the focus watcher as for LinuxAccessibilityReader (connected on first use).
  explicit AtspiCaretReader(LinuxAccessibilityReader::Options options = {});

  CaretRead<CaretRange> selectedRange(std::int32_t pid) override;
  CaretRead<AXRect> boundsForRange(std::int32_t pid, std::int64_t location, std::int64_t length) override;
  CaretRead<AXRect> lineBounds(std::int32_t pid) override;
  CaretRead<AXRect> focusedElementFrame(std::int32_t pid) override;
  CaretRead<AXRect> focusedWindowFrame(std::int32_t pid) override;

  // Where the content of the process's active window stands on the screen (its top left in x
  // and y), or nothing. Set before the reader is shared.
  using WindowOrigin = std::function<std::optional<AXRect>(std::int32_t)>;
  void setWindowOrigin(WindowOrigin origin) { windowOrigin_ = std::move(origin); }

 private:
  struct Target {
    std::shared_ptr<AtspiBus> bus;
    AtspiObject object;
  };
  // The deadline of one operation, or nothing while the process is left alone.
  std::optional<std::uint64_t> begin(std::int32_t pid);
  // Remembers a process whose read ran out of time.
  template <class T>
  CaretRead<T> finish(std::int32_t pid, std::uint64_t deadlineNS, CaretRead<T> read);
  // The focused element of the process (cannotComplete when there is none).
  AXResult<Target> focused(std::int32_t pid, std::uint64_t deadlineNS);
  // The focused element when it is text that may be read (not a password field).
  AXResult<Target> focusedText(std::int32_t pid, std::uint64_t deadlineNS);
  // The characters' rectangle on the screen; where the toolkit refuses the screen's coordinates,
  // its window's, moved onto the screen.
  AXResult<AXRect> onScreen(std::int32_t pid, const Target& target, std::int32_t start, std::int32_t end,
                            std::uint64_t deadlineNS);

  WindowOrigin windowOrigin_;

  LinuxAccessibilityReader elements_;
  std::mutex mutex_;
  std::map<std::int32_t, std::uint64_t> leftAloneUntil_;
};

}  // namespace morvelt::atspi
