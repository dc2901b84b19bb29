#pragma once
// Another X client that copies a text: it takes the CLIPBOARD selection from a window of its own
// and serves it (TARGETS, UTF8_STRING) from a thread of its own until it goes. As an
// application's copy: the owner can be a shown window with a class (WM_CLASS), or a hidden window
// beside a shown one of the same client that carries the class (a toolkit's clipboard window).
// It can send the text in parts (INCR) of a chosen size, each after a chosen pause: a slow sender
// of a large copy. Nothing else it does waits for a fixed time; it takes the clipboard at once, so
// a test or a benchmark makes copies at the pace it chooses.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Platform/Linux/X11/X11Connection.h"

namespace morvelt::testing {

class ClipboardClient {
 public:
  struct Options {
    std::string display;
    std::string text;
    // The application's class (instance, class); none: no shown window, the owner stays hidden.
    std::optional<std::pair<std::string, std::string>> windowClass;
    // With a class: the owner is the shown window itself, else a hidden window beside it.
    bool ownerShown = true;
    // False: the clipboard is taken later (`take`), once the window is where the test wants it.
    bool takeNow = true;
    // Above 0: the text goes in parts (INCR) of this many bytes, each `partPause` after the
    // requestor took the one before.
    std::size_t partBytes = 0;
    std::chrono::milliseconds partPause{0};
  };

  // Connects, shows the window with the class when there is one (the window manager is asked
  // not to give it the focus), and takes the clipboard; nothing when the display cannot be
  // reached or the server did not make it the owner.
  static std::unique_ptr<ClipboardClient> copy(const Options& options);
  // Takes the clipboard (again); whether the server made it the owner.
  bool take();
  // Disconnects: the clipboard goes with it while it still owns it.
  ~ClipboardClient();
  ClipboardClient(const ClipboardClient&) = delete;
  ClipboardClient& operator=(const ClipboardClient&) = delete;

  // Whether the server names this client's window the clipboard's owner now (a round trip).
  [[nodiscard]] bool owns() const;
  // The shown window (0 without a class) and the owner window.
  [[nodiscard]] xcb_window_t shownWindow() const noexcept { return shown_; }
  [[nodiscard]] xcb_window_t ownerWindow() const noexcept { return owner_; }
  // How many requests for the text it answered.
  [[nodiscard]] int served() const noexcept { return served_.load(); }
  // How many parts of a transfer in parts it sent.
  [[nodiscard]] std::int64_t partsSent() const noexcept { return partsSent_.load(); }

 private:
  // A transfer in parts under way: the requestor's property, how far it got, and whether the
  // requestor took the last part (deleted the property).
  struct Transfer {
    xcb_window_t requestor = 0;
    xcb_atom_t property = 0;
    std::size_t offset = 0;
    bool taken = false;
    std::chrono::steady_clock::time_point due;
    bool ended = false;  // the empty part that ends it went
  };

  explicit ClipboardClient(std::unique_ptr<x11::X11Connection> connection, std::string text)
      : connection_(std::move(connection)), text_(std::move(text)) {}
  void serve();
  void answer(const xcb_selection_request_event_t& request);
  // Sends the parts that are due; the time until the next one is.
  std::chrono::milliseconds sendParts();

  std::unique_ptr<x11::X11Connection> connection_;
  std::string text_;
  xcb_window_t shown_ = 0;
  xcb_window_t owner_ = 0;
  xcb_atom_t clipboard_ = 0, targets_ = 0, utf8_ = 0, incr_ = 0;
  std::size_t partBytes_ = 0;
  std::chrono::milliseconds partPause_{0};
  std::vector<Transfer> transfers_;  // the serving thread's
  mutable std::mutex mutex_;         // the connection, between the serving thread and `owns`
  std::atomic<bool> stop_{false};
  std::atomic<int> served_{0};
  std::atomic<std::int64_t> partsSent_{0};
  std::thread thread_;
};

}  // namespace morvelt::testing
