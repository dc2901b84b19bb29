/*
 * Records how the active window and the keyboard focus change over time, so that a test can ask
 * afterwards what held at a given moment. A thread rereads the active window when the root's
 * property changes and polls the focus about every 10 ms, adding a sample only when one of them
 * differs. Lookups search those samples under a mutex. After the start, the thread has one
 * connection to itself, and window queries from callers use the other under a second mutex.
 */
#include "support/FocusTimeline.h"

#include <poll.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <algorithm>

#include "Platform/Base/UniqueCPtr.h"

namespace morvelt::testing {

Result<std::unique_ptr<FocusTimeline>, std::string> FocusTimeline::start(const std::string& display) {
  std::unique_ptr<FocusTimeline> timeline(new FocusTimeline());
  timeline->connection_ = xcb_connect(display.c_str(), nullptr);
  timeline->queries_ = xcb_connect(display.c_str(), nullptr);
  // Each failed start below destroys the timeline, whose destructor copes with a thread that never
  // began and closes both connections.
  if (xcb_connection_has_error(timeline->connection_) != 0 || xcb_connection_has_error(timeline->queries_) != 0) {
    return fail("no display " + display);
  }
  xcb_connection_t* c = timeline->connection_;
  const auto version =
      makeUniqueCPtr(xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr));
  if (!version || version->major_version < 2) return fail(std::string("no XInput 2"));
  timeline->root_ = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const auto atom = makeUniqueCPtr(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 18, "_NET_ACTIVE_WINDOW"), nullptr));
  if (!atom) return fail(std::string("no atom"));
  timeline->activeAtom_ = atom->atom;
  const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  // Selected before the first read, so a change that comes just after that read still arrives as
  // an event.
  xcb_change_window_attributes(c, timeline->root_, XCB_CW_EVENT_MASK, &mask);
  Sample first{Clock::now(), timeline->readActive(), timeline->readFocus(), 0};
  first.focusTopLevel = timeline->topLevel(c, first.focus);
  // Stored before the thread starts, so the list is never empty: `at` relies on it for `front`,
  // and `run` for `back`.
  timeline->samples_.push_back(first);
  timeline->thread_ = std::thread([t = timeline.get()] { t->run(); });
  return timeline;
}

FocusTimeline::~FocusTimeline() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (connection_ != nullptr) xcb_disconnect(connection_);
  if (queries_ != nullptr) xcb_disconnect(queries_);
}

std::uint32_t FocusTimeline::readActive() {
  const auto reply = makeUniqueCPtr(xcb_get_property_reply(
      connection_, xcb_get_property(connection_, 0, root_, activeAtom_, XCB_ATOM_WINDOW, 0, 1), nullptr));
  // A missing property has length 0 and gives 0, the value for no active window.
  if (!reply || xcb_get_property_value_length(reply.get()) != 4) return 0;
  return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
}

std::uint32_t FocusTimeline::readFocus() {
  // The core keyboard ("Virtual core keyboard" is always device 3), also while other masters exist.
  constexpr std::uint16_t coreKeyboard = 3;
  const auto reply = makeUniqueCPtr(
      xcb_input_xi_get_focus_reply(connection_, xcb_input_xi_get_focus(connection_, coreKeyboard), nullptr));
  return reply ? reply->focus : 0;
}

std::uint32_t FocusTimeline::topLevel(xcb_connection_t* c, std::uint32_t window) const {
  if (window == XCB_NONE || window == XCB_INPUT_FOCUS_POINTER_ROOT || window == root_) return 0;
  // Climbs until the parent is the root: for a field in a dialog in a window manager's frame it
  // returns the frame. A window that has gone gives 0, and the bound limits the number of round
  // trips.
  for (int depth = 0; depth < 64; ++depth) {
    const auto tree = makeUniqueCPtr(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
    if (!tree) return 0;
    if (tree->parent == root_) return window;
    window = tree->parent;
  }
  return 0;
}

std::uint32_t FocusTimeline::topLevelOf(std::uint32_t window) const {
  std::lock_guard lock(queriesMutex_);
  return topLevel(queries_, window);
}

void FocusTimeline::run() {
  const int fd = xcb_get_file_descriptor(connection_);
  auto last = Clock::now();
  Sample current = samples_.back();
  while (!stop_) {
    pollfd p{fd, POLLIN, 0};
    ::poll(&p, 1, 10);
    bool activeChanged = false;
    // Drains the whole queue, so several changes in one burst cost a single read of the property
    // and only the latest value is seen.
    while (auto* event = xcb_poll_for_event(connection_)) {
      const auto owned = makeUniqueCPtr(event);
      if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
          reinterpret_cast<xcb_property_notify_event_t*>(event)->atom == activeAtom_) {
        activeChanged = true;
      }
    }
    if (xcb_connection_has_error(connection_) != 0) return;
    const auto now = Clock::now();
    // No event is selected for the focus, so a focus that comes and goes between two polls leaves
    // no sample.
    const bool due = now - last >= std::chrono::milliseconds(10);
    if (!activeChanged && !due) continue;
    Sample next = current;
    next.at = now;
    if (activeChanged) next.active = readActive();
    if (due) {
      last = now;
      next.focus = readFocus();
      // Resolved only for a new focus, as it takes round trips; otherwise the copy keeps the
      // earlier answer.
      if (next.focus != current.focus) next.focusTopLevel = topLevel(connection_, next.focus);
    }
    if (next.active != current.active || next.focus != current.focus) {
      std::lock_guard lock(mutex_);
      samples_.push_back(next);
    }
    current = next;
  }
}

FocusTimeline::Sample FocusTimeline::at(Clock::time_point moment) const {
  std::lock_guard lock(mutex_);
  // Finds the first sample later than the moment and steps back one: with samples at 0, 10 and 20
  // ms, 10 and 15 both give the one at 10. A moment before the first sample gets the first.
  const auto after = std::upper_bound(samples_.begin(), samples_.end(), moment,
                                      [](Clock::time_point t, const Sample& s) { return t < s.at; });
  return after == samples_.begin() ? samples_.front() : *std::prev(after);
}

std::vector<FocusTimeline::Sample> FocusTimeline::between(Clock::time_point from, Clock::time_point to) const {
  // Begins with the state already in force at `from`, whose own time may be earlier. It is fetched
  // before the lock, because `at` takes the same mutex.
  std::vector<Sample> out{at(from)};
  std::lock_guard lock(mutex_);
  for (const Sample& s : samples_) {
    if (s.at > from && s.at <= to) out.push_back(s);
  }
  return out;
}

bool FocusTimeline::focusWithin(const Sample& sample, std::uint32_t window) const {
  // Without this, an unknown top level (0) would match a window that has gone, for which
  // `topLevelOf` also gives 0.
  if (sample.focusTopLevel == 0) return false;
  // The sample's top level was resolved when its focus was first seen, but the window's is asked
  // now, so the window must still exist for this match.
  return sample.focus == window || sample.focusTopLevel == topLevelOf(window);
}

}  // namespace morvelt::testing
