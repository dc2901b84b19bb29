#pragma once
// Tells the heads-up display when the situation it was shown for changed in the target
// application: the caret or selection moved, the text changed, the focus moved to another
// element, a window moved, or the focused window changed. It watches one process at a time
// through the accessibility events of a CaretEventSource and reports each as one of five events
// to a single handler, on the main thread. Dropping the watch (`stop`, a new `start`, or the
// observer going) removes its listeners.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string_view>
#include <utility>

#include "MorveltApp/Core/Hud/CorrectionHUDController.h"
#include "Platform/Accessibility/CaretEventSource.h"
#include "Platform/Base/MainLoop.h"

namespace morvelt::app {

class CaretObserver {
 public:
  enum class Event : std::uint8_t {
    selectedTextChanged,
    focusedElementChanged,
    valueChanged,
    windowMoved,
    focusedWindowChanged,
  };
  using Handler = std::function<void(Event)>;

  // The accessibility events watched and what each means, in the order they are looked up.
  static constexpr std::pair<std::string_view, Event> watched[] = {
      {"object:text-caret-moved", Event::selectedTextChanged},
      {"object:text-selection-changed", Event::selectedTextChanged},
      {"object:state-changed:focused", Event::focusedElementChanged},
      {"object:text-changed:insert", Event::valueChanged},
      {"object:text-changed:delete", Event::valueChanged},
      {"object:bounds-changed", Event::windowMoved},
      {"window:activate", Event::focusedWindowChanged},
      {"window:deactivate", Event::focusedWindowChanged},
  };

  CaretObserver(MainLoop& loop, CaretEventSource& source);
  ~CaretObserver();
  CaretObserver(const CaretObserver&) = delete;
  CaretObserver& operator=(const CaretObserver&) = delete;

  // Watches the process and calls `onEvent` for each event; replaces any earlier watch.
  void start(std::int32_t pid, Handler onEvent);
  // Ends the watch and drops the handler; harmless when nothing is watched.
  void stop();
  // Delivers one event by its name to the handler (names not in the table are ignored).
  void fire(std::string_view eventName);
  // The process watched now.
  [[nodiscard]] std::optional<std::int32_t> watching() const noexcept { return pid_; }

  // The heads-up display's dismissal reason for an event.
  [[nodiscard]] static CorrectionHUDController::DismissReason reason(Event event) noexcept;
  [[nodiscard]] static std::optional<Event> event(std::string_view eventName) noexcept;

 private:
  MainLoop& loop_;
  CaretEventSource& source_;
  Handler handler_;
  Registration watch_;
  std::optional<std::int32_t> pid_;
  std::uint64_t generation_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

[[nodiscard]] std::string_view rawName(CaretObserver::Event event) noexcept;
std::ostream& operator<<(std::ostream& os, CaretObserver::Event event);

}  // namespace morvelt::app
