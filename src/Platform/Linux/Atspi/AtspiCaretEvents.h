#pragma once
// Caret events over AT-SPI2: a watch subscribes (on a thread of its own) to the object and
// window events of the applications a process has on the accessibility bus, asks the registry
// to have toolkits send them, and hands on the caret-moved, selection-changed, text-changed,
// focus-gained, bounds-changed and window activation events by name. Dropping the watch
// unsubscribes and withdraws the interest it added.

#include <memory>

#include "Platform/Accessibility/CaretEventSource.h"
#include "Platform/Linux/Atspi/AtspiBus.h"

namespace morvelt::atspi {

class AtspiCaretEvents final : public CaretEventSource {
 public:
  // Nothing without an accessibility bus.
  static std::shared_ptr<AtspiCaretEvents> start(std::shared_ptr<AtspiBus> bus);
  ~AtspiCaretEvents() override;
  AtspiCaretEvents(const AtspiCaretEvents&) = delete;
  AtspiCaretEvents& operator=(const AtspiCaretEvents&) = delete;

  Registration watch(std::int32_t pid, Handler handler) override;

  // The event name of an accessibility bus signal ("object:text-caret-moved"), or empty when it
  // is not one a watch hands on.
  [[nodiscard]] static std::string eventName(std::string_view interface, std::string_view member,
                                             std::string_view detail, int detail1);

  struct Impl;

 private:
  AtspiCaretEvents() = default;
  std::shared_ptr<Impl> impl_;
};

}  // namespace morvelt::atspi
