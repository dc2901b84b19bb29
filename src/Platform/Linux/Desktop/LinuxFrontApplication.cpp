#include "Platform/Linux/Desktop/LinuxFrontApplication.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "Platform/Base/SystemClock.h"
#include "Platform/Linux/Desktop/ClientProcess.h"
#include "Platform/Linux/Desktop/FrontWindow.h"
#include "Platform/Linux/Desktop/WindowApplication.h"
#include "Platform/Linux/X11/X11Connection.h"

namespace morvelt::linux_desktop {

LinuxFrontApplication::LinuxFrontApplication() : LinuxFrontApplication(Options{}) {}

LinuxFrontApplication::LinuxFrontApplication(Options options) : options_(std::move(options)) {
  connection_ = x11::X11Connection::open(x11::displayName(options_.display));
  if (!connection_) return;
  activeAtom_ = connection_->atom("_NET_ACTIVE_WINDOW");
  pidAtom_ = connection_->atom("_NET_WM_PID");
  applicationAtoms_ = WindowApplication::Atoms::of(*connection_);
  netNameAtom_ = connection_->atom("_NET_WM_NAME");
  clientListAtom_ = connection_->atom("_NET_CLIENT_LIST");
  wmStateAtom_ = connection_->atom("WM_STATE");
  wmCheckAtom_ = connection_->atom("_NET_SUPPORTING_WM_CHECK");
  const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_change_window_attributes(connection_->get(), connection_->root(), XCB_CW_EVENT_MASK, &mask);
  front_ = resolveActive();
  if (!wake_.open() || !lookAgain_.open()) return;
  watcher_ = std::thread([this] { watch(); });
}

LinuxFrontApplication::~LinuxFrontApplication() {
  if (watcher_.joinable()) {
    wake_.wake();
    watcher_.join();
  }
}

std::optional<RunningApplication> LinuxFrontApplication::frontmost() const {
  std::lock_guard lock(mutex_);
  return front_;
}

std::int32_t LinuxFrontApplication::frontmostPID() const {
  std::lock_guard lock(mutex_);
  return front_ ? front_->pid : -1;
}

Registration LinuxFrontApplication::observeActivations(Observer observer) {
  return observers_.add(std::move(observer));
}

std::optional<RunningApplication> LinuxFrontApplication::resolveActive() {
  auto window = connection_->cardinal(connection_->root(), activeAtom_);
  followingFocus_ = !window || *window == XCB_WINDOW_NONE;
  if (followingFocus_) {
    // No active window named: the keyboard's focus says which window the user types into.
    if (auto focused = focusedClient()) return inFront(focused->window, focused->managed);
    return std::nullopt;
  }
  // What the id names is the window that exists now: a window manager may go on naming a
  // closed window (nothing is in front), and X gives a closed window's id to a window made
  // later, often another process's (that window is in front).
  if (!watchWindow(*window)) return std::nullopt;
  return inFront(*window, true);
}

std::optional<RunningApplication> LinuxFrontApplication::inFront(std::uint32_t window, bool managed) {
  RunningApplication app = resolve(window);
  FrontWindow::Facts facts;
  facts.managed = managed;
  facts.desktopType = app.desktopPart;
  // The check window names itself too: a property left behind by a window manager that quit
  // names a window that is gone or another's.
  const auto check = connection_->cardinal(connection_->root(), wmCheckAtom_);
  facts.windowManagerRuns = check && *check != XCB_WINDOW_NONE && connection_->cardinal(*check, wmCheckAtom_) == check;
  if (facts.windowManagerRuns) {
    if (*check != wmCheck_) {
      wmCheck_ = *check;
      wmPID_ = ClientProcess::of(*connection_, *check, pidAtom_).value_or(-1);
    }
    facts.windowManagersOwn = window == wmCheck_ || (wmPID_ > 0 && app.pid == wmPID_);
  }
  if (FrontWindow::of(facts) == FrontWindow::Kind::none) return std::nullopt;
  return app;
}

std::optional<LinuxFrontApplication::FocusedClient> LinuxFrontApplication::focusedClient() {
  xcb_connection_t* c = connection_->get();
  const auto focus = makeUniqueCPtr(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  if (!focus || focus->focus == XCB_WINDOW_NONE || focus->focus == connection_->root()) return std::nullopt;
  xcb_window_t focused = focus->focus;
  if (focused == XCB_INPUT_FOCUS_POINTER_ROOT) {
    // The keys go to the window under the pointer.
    const auto pointer = makeUniqueCPtr(xcb_query_pointer_reply(c, xcb_query_pointer(c, connection_->root()), nullptr));
    if (!pointer || pointer->child == XCB_WINDOW_NONE) return std::nullopt;
    focused = pointer->child;
  }
  const auto managed = [&](xcb_window_t w) { return connection_->property(w, wmStateAtom_, 4).has_value(); };
  // Up from the focus (a toolkit's focus window inside its top-level window) to the root: the
  // first window a window manager manages is the client; else the top-level window is.
  xcb_window_t topLevel = focused;
  for (xcb_window_t w = focused; w != XCB_WINDOW_NONE;) {
    if (managed(w)) return FocusedClient{w, true};
    const auto tree = makeUniqueCPtr(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
    if (!tree) return std::nullopt;  // the window is gone
    if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE) break;
    w = tree->parent;
    topLevel = w;
  }
  // A window manager's frame with the focus: the client it holds, a level or two down.
  std::vector<xcb_window_t> level{topLevel};
  for (int depth = 0; depth < 2 && !level.empty(); ++depth) {
    std::vector<xcb_window_t> next;
    for (const xcb_window_t w : level) {
      const auto tree = makeUniqueCPtr(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
      if (!tree) continue;
      const xcb_window_t* children = xcb_query_tree_children(tree.get());
      for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        if (managed(children[i])) return FocusedClient{children[i], true};
        next.push_back(children[i]);
      }
    }
    level = std::move(next);
  }
  return FocusedClient{topLevel, false};
}

bool LinuxFrontApplication::watchWindow(std::uint32_t window) {
  // Until its DestroyNotify the watched window is the one with this id.
  if (window == watched_) return true;
  xcb_connection_t* c = connection_->get();
  // The window that was in front is left alone again (it may be gone: the error is dropped).
  if (watched_ != XCB_WINDOW_NONE) {
    const std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
    xcb_discard_reply(c, xcb_change_window_attributes_checked(c, watched_, XCB_CW_EVENT_MASK, &none).sequence);
  }
  watched_ = XCB_WINDOW_NONE;
  // Watching it is also asking whether it exists: a window closed before the request is not.
  const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  if (makeUniqueCPtr(xcb_request_check(c, xcb_change_window_attributes_checked(c, window, XCB_CW_EVENT_MASK, &mask)))) {
    return false;
  }
  watched_ = window;
  return true;
}

std::vector<RunningApplication> LinuxFrontApplication::runningApplications() const {
  std::vector<RunningApplication> out;
  if (!connection_) return out;
  for (const std::uint32_t window : connection_->cardinals(connection_->root(), clientListAtom_, XCB_ATOM_WINDOW)) {
    RunningApplication app = resolve(window);
    const bool seen = std::any_of(out.begin(), out.end(), [&app](const RunningApplication& known) {
      return known.pid == app.pid && known.bundleID == app.bundleID;
    });
    if (!seen) out.push_back(std::move(app));
  }
  lookAgain_.wake();
  return out;
}

RunningApplication LinuxFrontApplication::resolve(std::uint32_t window) const {
  const xcb_window_t w = window;
  RunningApplication app;
  if (auto pid = ClientProcess::of(*connection_, w, pidAtom_)) app.pid = *pid;
  const auto windowClass = connection_->windowClass(w);
  if (auto id = WindowApplication::id(*connection_, w, applicationAtoms_, windowClass)) app.bundleID = *id;
  app.desktopPart = WindowApplication::partOfDesktop(*connection_, w, applicationAtoms_);
  if (windowClass && !windowClass->second.empty()) {
    app.name = windowClass->second;
  } else if (auto name = connection_->text(w, netNameAtom_)) {
    app.name = *name;
  } else if (auto legacy = connection_->text(w, XCB_ATOM_WM_NAME)) {
    app.name = *legacy;
  }
  return app;
}

void LinuxFrontApplication::adopt(std::optional<RunningApplication> app) {
  {
    std::lock_guard lock(mutex_);
    if (front_ == app) return;
    front_ = app;
  }
  for (auto& call : observers_.calls(app)) {
    if (options_.deliver) {
      options_.deliver(std::move(call));
    } else {
      call();
    }
  }
}

void LinuxFrontApplication::watch() {
  xcb_connection_t* c = connection_->get();
  // When the active window became None (0: it is not None).
  std::uint64_t emptySince = 0;
  // An event read off the socket while waiting for a reply sits in xcb's queue, where poll()
  // cannot see it: take it before sleeping.
  UniqueCPtr<xcb_generic_event_t> queued;
  for (;;) {
    if (!queued) {
      int timeout = followingFocus_ ? static_cast<int>(options_.focusPollNS / 1'000'000) : -1;
      if (emptySince != 0) {
        const std::uint64_t now = SystemClock::shared().uptimeNanoseconds();
        const std::uint64_t until = emptySince + options_.settleNS;
        timeout = until > now ? static_cast<int>((until - now + 999'999) / 1'000'000) : 0;
      }
      pollfd fds[3] = {
          {connection_->fileDescriptor(), POLLIN, 0}, {wake_.fd(), POLLIN, 0}, {lookAgain_.fd(), POLLIN, 0}};
      if (poll(fds, 3, timeout) < 0 && errno != EINTR) return;
      if ((fds[1].revents & POLLIN) != 0) return;
      if ((fds[2].revents & POLLIN) != 0) lookAgain_.drain();
    }
    bool changed = false;
    for (auto event = queued ? std::move(queued) : makeUniqueCPtr(xcb_poll_for_event(c)); event;
         event = makeUniqueCPtr(xcb_poll_for_event(c))) {
      const std::uint8_t type = event->response_type & 0x7F;
      if (type == XCB_PROPERTY_NOTIFY &&
          reinterpret_cast<const xcb_property_notify_event_t*>(event.get())->atom == activeAtom_) {
        changed = true;
      }
      // The window in front was closed: the front is read again, and a window manager that
      // still names it has nothing in front.
      if (type == XCB_DESTROY_NOTIFY &&
          reinterpret_cast<const xcb_destroy_notify_event_t*>(event.get())->window == watched_ &&
          watched_ != XCB_WINDOW_NONE) {
        watched_ = XCB_WINDOW_NONE;
        changed = true;
      }
    }
    if (connection_->broken()) return;
    // The keyboard's focus moves without a word from the window manager: it is read again.
    if (followingFocus_) changed = true;
    if (changed) {
      auto app = resolveActive();
      if (app) {
        emptySince = 0;
        adopt(std::move(app));
      } else if (emptySince == 0) {
        emptySince = SystemClock::shared().uptimeNanoseconds();
      }
    }
    if (emptySince != 0 && SystemClock::shared().uptimeNanoseconds() - emptySince >= options_.settleNS) {
      emptySince = 0;
      adopt(std::nullopt);
    }
    queued = makeUniqueCPtr(xcb_poll_for_queued_event(c));
  }
}

}  // namespace morvelt::linux_desktop
