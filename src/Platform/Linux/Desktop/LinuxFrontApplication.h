#pragma once
// The application in front on an X11 desktop: the window manager's active window
// (_NET_ACTIVE_WINDOW), its process (_NET_WM_PID, else the X-Resource client id) and its
// application id (the desktop id a toolkit publishes, else the WM_CLASS class). The active
// window passes through None for a moment on every switch: an empty front is reported only
// when it lasts. When the window in front is closed the front is read again, and a window
// manager that goes on naming that window has nothing in front; a later window that X gives the
// same id is a new window. Where the window manager names no active window (it never sets the
// property, as a bare X server or some window managers; or it names None while the keyboard's
// focus is in a window, as metacity does while another master keyboard's focus moves), the
// window with the core keyboard's focus is in front (for a focus that follows the pointer, the
// window under it): its client window (the one that carries WM_STATE on the way up from the
// focus, or inside the top-level window it is in), read again every `focusPollNS` while no
// active window is named. A window manager's own window (it gives one the focus when no
// application has it) and, while a window manager runs, a window it does not manage are no
// application: nothing is in front then (`FrontWindow`). Watched on its own thread and X
// connection.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Base/ObserverList.h"
#include "Platform/Base/WakeSignal.h"
#include "Platform/Linux/Desktop/WindowApplication.h"
#include "Platform/Session/FrontApplication.h"

namespace morvelt::x11 {
class X11Connection;
}

namespace morvelt::linux_desktop {

class LinuxFrontApplication final : public FrontApplication {
 public:
  struct Options {
    std::optional<std::string> display;  // $DISPLAY when absent
    // Runs each observer call (for example on the main thread); inline on the watcher's
    // thread by default.
    std::function<void(std::function<void()>)> deliver;
    // How long the active window may be None before the front is reported empty.
    std::uint64_t settleNS = 150'000'000;
    // How often the core keyboard's focus is read while no active window is named.
    std::uint64_t focusPollNS = 100'000'000;
  };

  LinuxFrontApplication();
  explicit LinuxFrontApplication(Options options);
  ~LinuxFrontApplication() override;
  LinuxFrontApplication(const LinuxFrontApplication&) = delete;
  LinuxFrontApplication& operator=(const LinuxFrontApplication&) = delete;

  [[nodiscard]] std::optional<RunningApplication> frontmost() const override;
  Registration observeActivations(Observer observer) override;
  // The applications with a window the window manager lists (_NET_CLIENT_LIST), in its order
  // (oldest window first), each once; named as the front one is.
  [[nodiscard]] std::vector<RunningApplication> runningApplications() const;
  // The front process id, -1 when none; cheap (no request to the server).
  [[nodiscard]] std::int32_t frontmostPID() const;
  // Whether a window manager publishes the active window.
  [[nodiscard]] bool watching() const noexcept { return watcher_.joinable(); }

 private:
  void watch();
  std::optional<RunningApplication> resolveActive();
  struct FocusedClient {
    std::uint32_t window = 0;
    bool managed = false;  // it carries WM_STATE (else it is the top-level window the focus is in)
  };
  // The client window the core keyboard's focus is in (under the pointer for PointerRoot);
  // nothing for None or the root.
  std::optional<FocusedClient> focusedClient();
  // The application of a window in front, nothing when the window is no application's.
  // Watcher's thread (and the constructor before it starts).
  std::optional<RunningApplication> inFront(std::uint32_t window, bool managed);
  RunningApplication resolve(std::uint32_t window) const;
  void adopt(std::optional<RunningApplication> app);
  // Hears when the window in front is destroyed; false when no window has that id now.
  // Watcher's thread.
  bool watchWindow(std::uint32_t window);

  Options options_;
  std::unique_ptr<x11::X11Connection> connection_;
  std::uint32_t activeAtom_ = 0;
  std::uint32_t pidAtom_ = 0;
  WindowApplication::Atoms applicationAtoms_;
  std::uint32_t netNameAtom_ = 0;
  std::uint32_t clientListAtom_ = 0;
  std::uint32_t wmStateAtom_ = 0;
  std::uint32_t wmCheckAtom_ = 0;
  // The window manager's check window as last read, and its process (-1 when unknown); the
  // watcher's thread's, and the constructor's before it starts.
  std::uint32_t wmCheck_ = 0;
  std::int32_t wmPID_ = -1;
  // The front came from the keyboard's focus, no active window being named (watcher's thread,
  // and the constructor before it starts).
  bool followingFocus_ = false;
  // The window in front whose end is watched (watcher's thread, and the constructor before it
  // starts).
  std::uint32_t watched_ = 0;
  WakeSignal wake_;
  // Rung after another thread's round trips on the connection, which may have read the
  // watcher's notices off the socket into xcb's queue, where its poll() cannot see them.
  WakeSignal lookAgain_;
  mutable std::mutex mutex_;
  std::optional<RunningApplication> front_;
  ObserverList<std::optional<RunningApplication>> observers_;
  std::thread watcher_;
};

}  // namespace morvelt::linux_desktop
