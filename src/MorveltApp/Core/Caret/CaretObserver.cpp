/*
 * Carries accessibility events from the source's thread to one handler on the main loop. The
 * callback registered by start posts a task for each event; the task calls fire, which looks the
 * name up in the watched table and invokes the handler. A generation counter, raised by both start
 * and stop, ties each queued task to the watch that produced it.
 */
#include "MorveltApp/Core/Caret/CaretObserver.h"

#include <string>

namespace morvelt::app {

CaretObserver::CaretObserver(MainLoop& loop, CaretEventSource& source) : loop_(loop), source_(source) {}

CaretObserver::~CaretObserver() {
  stop();
  // Tasks still queued hold a weak pointer to this flag; once it has expired they stop before
  // reading any member of the destroyed observer.
  alive_.reset();
}

void CaretObserver::start(std::int32_t pid, Handler onEvent) {
  stop();
  handler_ = std::move(onEvent);
  pid_ = pid;
  // On a first start, stop raises the counter to 1 and this line captures 2. A later stop makes it
  // 3, so tasks still carrying 2 do nothing.
  const std::uint64_t generation = ++generation_;
  // Events come on the source's thread; each hops to the main loop and is dropped there when
  // the watch it belongs to has ended meanwhile.
  watch_ = source_.watch(pid,
                         [&loop = loop_, alive = std::weak_ptr<bool>(alive_), generation, this](std::string_view name, std::int32_t) {
                           // The name is copied because the task runs later, when the text behind
                           // the view may be gone.
                           loop.post([alive, generation, this, name = std::string(name)] {
                             if (alive.lock() && generation == generation_ && pid_) fire(name);
                           });
                         });
}

void CaretObserver::stop() {
  ++generation_;
  watch_.reset();
  handler_ = nullptr;
  pid_.reset();
}

void CaretObserver::fire(std::string_view eventName) {
  const auto e = event(eventName);
  if (!e || !handler_) return;
  auto handler = handler_;  // the handler may stop the observer
  handler(*e);
}

CorrectionHUDController::DismissReason CaretObserver::reason(Event event) noexcept {
  using R = CorrectionHUDController::DismissReason;
  switch (event) {
    case Event::selectedTextChanged: return R::caretMoved;
    case Event::focusedElementChanged: return R::focusChanged;
    case Event::valueChanged: return R::caretMoved;
    case Event::windowMoved: return R::caretMoved;
    case Event::focusedWindowChanged: return R::appSwitched;
  }
  return R::caretMoved;
}

std::optional<CaretObserver::Event> CaretObserver::event(std::string_view eventName) noexcept {
  for (const auto& [name, e] : watched) {
    if (name == eventName) return e;
  }
  return std::nullopt;
}

std::string_view rawName(CaretObserver::Event event) noexcept {
  switch (event) {
    case CaretObserver::Event::selectedTextChanged: return "selectedTextChanged";
    case CaretObserver::Event::focusedElementChanged: return "focusedElementChanged";
    case CaretObserver::Event::valueChanged: return "valueChanged";
    case CaretObserver::Event::windowMoved: return "windowMoved";
    case CaretObserver::Event::focusedWindowChanged: return "focusedWindowChanged";
  }
  return "selectedTextChanged";
}

std::ostream& operator<<(std::ostream& os, CaretObserver::Event event) { return os << rawName(event); }

}  // namespace morvelt::app
