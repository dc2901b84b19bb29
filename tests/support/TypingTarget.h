#pragma once
// A real application to type into on a test desktop, behind one small interface: started,
// waited for until its text field has the keyboard focus, its field emptied and read back, and
// closed. The field is read without typing through any keyboard: the Qt test window reports its
// own (tests/support/TestWindow.cpp), the others are followed over the desktop's accessibility
// bus (tests/support/AtspiTextWatch.py), which Firefox and Qt 5 join only when the session's
// assistive technologies are on before they start (`TestDesktopOptions::assistiveTechnologies`).
//
//   auto target = TypingTarget::start(TypingApplication::mousepad, *desktop);
//   ASSERT_TRUE(target) << target.error();
//   // type on a TypingRobot, then
//   EXPECT_TRUE(target.value()->waitForText("привіт ", 5s));
//
// `reader()` is the field as a TestWindowProcess with one field, "plain", so that the typing
// trials (TypingTrial.h) type into any application as they do into the test window.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Base/Result.h"
#include "support/Process.h"
#include "support/TestDesktop.h"
#include "support/TestWindowProcess.h"

namespace morvelt::testing {

class TypingRobot;

enum class TypingApplication {
  testWindow,  // the Qt 6 test window (TestWindow.cpp)
  mousepad,    // a GTK 3 editor
  featherpad,  // a Qt 5 editor
  firefox,     // firefox-esr with a throw-away profile, a local page with a textarea
  // Chromium with a throw-away profile and a local page with a textarea, read through the page's
  // title (TitleTextWatch.py): as most people start it, and with its accessibility forced on
  // (--force-renderer-accessibility), where its page's text is on the accessibility bus.
  chromium,
  chromiumAccessible,
  // KDE's editor component in its two programs, as installed (brackets and quotes closed as they
  // are typed), each with an empty document.
  kwrite,
  kate,
  geany,            // a GTK 3 code editor (Scintilla)
  gnomeTextEditor,  // a GTK 4 editor
  // LibreOffice Writer with a throw-away profile and a new document, as installed (its
  // autocorrection and word completion on: a paragraph's first letter is made a capital), through
  // its GTK 3 toolkit: its paragraph is read. Not among `everyTypingApplication`, the fields live
  // correction types into: it leaves Writer's words as typed.
  libreofficeWriter,
};

// "test-window", "mousepad", "featherpad", "firefox", "chromium", "chromium-a11y", "kwrite", "kate",
// "geany", "gnome-text-editor", "libreoffice-writer".
std::string typingApplicationName(TypingApplication application);
std::optional<TypingApplication> typingApplicationNamed(const std::string& name);
std::vector<TypingApplication> everyTypingApplication();

class TypingTarget {
 public:
  // Starts the application on `desktop` and waits until its field has the focus: the field says
  // so, and the window manager (where one runs) names its window active. Why not, when it did
  // not within `timeout`.
  static Result<std::unique_ptr<TypingTarget>, std::string> start(
      TypingApplication application, TestDesktop& desktop,
      std::chrono::milliseconds timeout = std::chrono::milliseconds(90000));
  ~TypingTarget();
  TypingTarget(const TypingTarget&) = delete;
  TypingTarget& operator=(const TypingTarget&) = delete;

  [[nodiscard]] TypingApplication application() const noexcept { return application_; }
  [[nodiscard]] std::string name() const { return typingApplicationName(application_); }
  [[nodiscard]] pid_t pid() const noexcept { return process_.pid; }
  // Its top-level window, as the window manager names it active (decimal, as xdotool gives it).
  [[nodiscard]] const std::string& window() const noexcept { return window_; }
  // From the start of its process to its field having the focus.
  [[nodiscard]] std::chrono::milliseconds startTime() const noexcept { return startTime_; }

  // The field, reported as the test window's field "plain".
  [[nodiscard]] TestWindowProcess& reader() noexcept { return *reader_; }
  static constexpr const char* field = "plain";
  [[nodiscard]] std::string text();
  bool waitForText(const std::string& text, std::chrono::milliseconds timeout);
  bool waitForFocus(std::chrono::milliseconds timeout);
  // Empties the field: Control+A and BackSpace on `robot` (the way the typing trials do), then,
  // for a field read over the accessibility bus that still holds text, through that bus (which
  // Firefox answers without deleting anything).
  bool empty(TypingRobot* robot, std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));
  // Ends the application (and its watcher) by pid; true when it went.
  bool close();

 private:
  TypingTarget() = default;
  TypingApplication application_ = TypingApplication::testWindow;
  ProcessRecord process_;
  std::unique_ptr<TestWindowProcess> reader_;
  std::string window_;
  std::chrono::milliseconds startTime_{0};
};

}  // namespace morvelt::testing
