#pragma once
// A machine loaded on purpose, beside a test's own desktop: other desktops at work, as a user's
// machine has them with a browser, a build and a video call open. Each is a test desktop of its
// own (Xvfb, openbox, a session bus, the accessibility bus with assistive technologies on) with
// (tests/support/DesktopLoad.py):
// - a typist: xdotool typing into a text view on that server's core keyboard, without pause;
// - a window redrawn as fast as it can be drawn;
// - an accessibility client listening to every text and focus change and walking every
//   application's tree over and over;
// - memory held and touched, and files written, synced, read back and removed.
// Beside them, optionally, busy loops (`CpuHogs`). Everything is ended by pid when it goes.
//
//   LoadedDesktopOptions load;
//   load.desktops = 4;
//   auto loaded = LoadedDesktop::start(load);
//   ASSERT_TRUE(loaded) << loaded.error();

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Base/Result.h"
#include "support/Process.h"
#include "support/TestDesktop.h"
#include "support/TestWindowProcess.h"

namespace morvelt::testing {

struct LoadedDesktopOptions {
  int desktops = 4;                 // the other desktops at work (the load's size)
  int busyLoops = 0;                // busy loops beside them
  int megabytesEach = 256;          // memory each desktop holds
  bool typing = true;               // each desktop's typist
  bool redrawing = true;            // each desktop's window redrawn without pause
  bool accessibilityClient = true;  // each desktop's accessibility client
  bool disk = true;                 // each desktop's files written and synced
};

class LoadedDesktop {
 public:
  // Starts the desktops one after the other and each one's work once its window has the focus;
  // why not when one did not come up (everything started so far is ended again).
  static Result<std::unique_ptr<LoadedDesktop>, std::string> start(const LoadedDesktopOptions& options);
  ~LoadedDesktop();
  LoadedDesktop(const LoadedDesktop&) = delete;
  LoadedDesktop& operator=(const LoadedDesktop&) = delete;

  [[nodiscard]] const LoadedDesktopOptions& options() const noexcept { return options_; }
  // "4 desktops (typing, redrawing, accessibility, 256 MB and disk each), 16 busy loops".
  [[nodiscard]] std::string describe() const;
  // The processes of the load still running (a desktop's pieces and its work).
  [[nodiscard]] int running() const;

 private:
  LoadedDesktop() = default;
  struct Desktop {
    std::unique_ptr<TestDesktop> desktop;
    std::unique_ptr<TestWindowProcess> window;
    std::vector<std::unique_ptr<TestWindowProcess>> work;  // the reader and the disk writer
  };
  LoadedDesktopOptions options_;
  std::vector<Desktop> desktops_;
  std::optional<CpuHogs> hogs_;
};

}  // namespace morvelt::testing
