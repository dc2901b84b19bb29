#pragma once
// Accessibility on a Linux desktop, over AT-SPI2.
//
// AtspiFocusWatcher follows the focused accessible object from the toolkits' focus events (on
// its own thread), so that the focused element is known without walking the tree, and tells
// its observers (the secure-input monitor) when the focus moves.
//
// LinuxAccessibilityReader answers the Accessibility requests of AccessibilityReader from
// AT-SPI: the focused element (the watcher's, confirmed by its state, else a bounded walk of
// the active windows), its process, its role in the Mac vocabulary, its selection and text.
// Every request carries its own time-out; a time-out is cannotComplete (-25204). Offsets are
// converted between the toolkit's units (characters, or UTF-16 units for Qt) and UTF-16.
// Password fields are never read: every text request on one fails.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "Platform/Accessibility/AccessibilityReader.h"
#include "Platform/Linux/Atspi/AtspiBus.h"
#include "Platform/Base/ObserverList.h"
#include "Platform/Base/Registration.h"

typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;

namespace morvelt::x11 {

// The Mac role name of an AT-SPI role and state: text fields and areas, secure text fields
// for password text, combo boxes, web areas, and "AXUnknown" for the rest.
std::string macRole(std::uint32_t role, const AtspiStates& states);

// Searches an application's active windows for the focused object, asking no more than
// `maxObjects` objects and stopping at `deadlineNS` (uptime).
AtspiResult<std::optional<AtspiObject>> findFocused(AtspiBus& bus, const AtspiObject& application,
                                                    std::uint64_t deadlineNS, int maxObjects = 2000);

class AtspiFocusWatcher {
 public:
  struct Focus {
    AtspiObject object;
    std::uint32_t role = 0;
    std::int32_t pid = 0;
    [[nodiscard]] bool isPassword() const noexcept;
    friend bool operator==(const Focus&, const Focus&) = default;
  };
  using Observer = std::function<void(const std::optional<Focus>&)>;

  // Starts following the focus; nothing without an accessibility bus.
  static std::shared_ptr<AtspiFocusWatcher> start(std::shared_ptr<AtspiBus> bus);
  ~AtspiFocusWatcher();
  AtspiFocusWatcher(const AtspiFocusWatcher&) = delete;
  AtspiFocusWatcher& operator=(const AtspiFocusWatcher&) = delete;

  [[nodiscard]] std::optional<Focus> current() const;
  // Calls `observer` on the watcher's thread whenever the focus changes.
  Registration observe(Observer observer);
  [[nodiscard]] const std::shared_ptr<AtspiBus>& bus() const noexcept { return bus_; }

  struct Impl;

 private:
  explicit AtspiFocusWatcher(std::shared_ptr<AtspiBus> bus) : bus_(std::move(bus)) {}
  std::shared_ptr<AtspiBus> bus_;
  std::shared_ptr<Impl> impl_;
};

class LinuxAccessibilityReader final : public AccessibilityReader {
 public:
  struct Options {
    // The bus and focus watcher to use; connected on first use when absent.
    std::shared_ptr<AtspiBus> bus;
    std::shared_ptr<AtspiFocusWatcher> focus;
    // The process of the window that has the keyboard (the desktop's active window), used for
    // "AXFocusedApplication" and to search that application first; nothing when unknown.
    std::function<std::optional<std::int32_t>()> activeWindowPID;
  };

  LinuxAccessibilityReader();
  explicit LinuxAccessibilityReader(Options options);

  [[nodiscard]] bool isProcessTrusted() const override;
  AXResult<AXElement> focusedElement(std::optional<std::int32_t> applicationPID, float timeout) override;
  AXResult<std::int32_t> focusedApplicationPID(float timeout) override;
  AXResult<std::int32_t> pid(const AXElement& element) override;
  AXResult<std::string> role(const AXElement& element, float timeout) override;
  AXResult<AXRange> selectedRange(const AXElement& element, float timeout) override;
  AXResult<std::string> selectedText(const AXElement& element, float timeout) override;
  AXResult<std::string> stringForRange(const AXElement& element, AXRange range, float timeout) override;

 private:
  // The bus a request uses from start to end (the one held may close and be replaced meanwhile).
  std::shared_ptr<AtspiBus> bus() const;
  // A text object that may be read: not a password field.
  static AXResult<AtspiObject> readable(AtspiBus& bus, const AXElement& element, std::uint64_t deadlineNS);
  // The selection (or the caret as an empty one) in the toolkit's offsets.
  static AXResult<std::pair<std::int32_t, std::int32_t>> selection(AtspiBus& bus, const AtspiObject& object,
                                                                   std::uint64_t deadlineNS);
  // The text between two toolkit offsets.
  static AXResult<std::string> text(AtspiBus& bus, const AtspiObject& object, std::int32_t start, std::int32_t end,
                                    std::uint64_t deadlineNS);

  Options options_;
  mutable std::mutex mutex_;
  mutable std::shared_ptr<AtspiBus> bus_;
  mutable std::uint64_t lastAttemptNS_ = 0;
};

}  // namespace morvelt::x11
