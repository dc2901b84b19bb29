#pragma once
// Follows the focused accessible object from the toolkits' AT-SPI2 focus events (on its own
// thread), so that the focused element is known without walking the tree, and tells its
// observers (the secure-input monitor) when the focus moves.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "Platform/Base/Registration.h"
#include "Platform/Linux/Atspi/AtspiBus.h"

namespace morvelt::atspi {

// Searches an application's active windows for the focused object, asking no more than
// `maxObjects` objects and stopping at `deadlineNS` (uptime).
AtspiResult<std::optional<AtspiObject>> findFocused(AtspiBus& bus, const AtspiObject& application,
                                                    std::uint64_t deadlineNS, int maxObjects = 2000);

// Whether `object`, in `states`, takes text: editable, or a terminal's screen (its role asked by
// `deadlineNS`).
bool takesText(AtspiBus& bus, const AtspiObject& object, const AtspiStates& states, std::uint64_t deadlineNS);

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

}  // namespace morvelt::atspi
