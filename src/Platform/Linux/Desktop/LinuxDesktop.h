#pragma once
// The Linux implementations of the desktop facilities, made once per process and shared by
// whoever needs them (the live keyboard tap, the text applier, the application): the keyboard
// tap (with its hold on the user's keys) and poster over X11, the front application, the accessibility reader and its
// focus watcher over AT-SPI, secure input and the permissions. Built on first use from $DISPLAY and the session bus;
// every part copes with their absence (no tap, no reader, nothing granted). The poster types
// through the core keyboard, as the user does; the tap holds the user's keys meanwhile.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/Accessibility/CaretEventSource.h"
#include "Platform/Accessibility/CaretReading.h"
#include "Platform/Accessibility/ScreenReaderStatus.h"
#include "Platform/Accessibility/SpeechOutput.h"
#include "Platform/Linux/Atspi/AtspiFocusWatcher.h"
#include "Platform/Linux/Atspi/LinuxAccessibilityReader.h"
#include "Platform/Linux/Desktop/LinuxCaretReader.h"
#include "Platform/Linux/Desktop/LinuxFrontApplication.h"
#include "Platform/Linux/Desktop/LinuxInputMethods.h"
#include "Platform/Linux/Desktop/LinuxInputPermissions.h"
#include "Platform/Linux/Desktop/LinuxKeyEventPoster.h"
#include "Platform/Linux/Desktop/LinuxKeyEventSource.h"
#include "Platform/Linux/Desktop/LinuxSecureInput.h"
#include "Platform/Session/AppearanceSource.h"

namespace morvelt::linux_desktop {

class LinuxDesktop {
 public:
  struct Options {
    std::optional<std::string> display;  // $DISPLAY when absent
    // Runs front-application observer calls (for example on the main thread); inline on the
    // watcher's thread by default.
    std::function<void(std::function<void()>)> deliver;
    // Told where the tap stopped with keys kept (LinuxKeyEventSource::Options::keysLeftAtStop).
    std::function<void(std::size_t left, std::size_t atOnce)> keysLeftAtStop{};
  };

  LinuxDesktop();
  explicit LinuxDesktop(Options options);
  ~LinuxDesktop();
  LinuxDesktop(const LinuxDesktop&) = delete;
  LinuxDesktop& operator=(const LinuxDesktop&) = delete;

  LinuxKeyEventSource& keyEvents() noexcept { return *keyEvents_; }
  LinuxKeyEventPoster& poster() noexcept { return *poster_; }
  LinuxFrontApplication& front() noexcept { return *front_; }
  atspi::LinuxAccessibilityReader& accessibility() noexcept { return *reader_; }
  LinuxSecureInput& secureInput() noexcept { return *secure_; }
  LinuxInputPermissions& permissions() noexcept { return *permissions_; }
  // Whether an input method stands between the keyboard and an application.
  LinuxInputMethods& inputMethods() noexcept { return *inputMethods_; }
  // The focus watcher, when the session has an accessibility bus.
  [[nodiscard]] const std::shared_ptr<atspi::AtspiFocusWatcher>& focus() const noexcept { return focus_; }

  // The feedback at the caret, each made on first use (main thread): the caret reader and the
  // caret events over the same bus and focus watcher, the screen-reader flag, the desktop's
  // appearance settings (with that flag) and speech.
  CaretReading& caretReader();
  // Null without an accessibility bus. Any thread (the give-back of the keys a hold kept watches
  // the caret too).
  CaretEventSource* caretEvents();
  ScreenReaderStatus& screenReader();
  const std::shared_ptr<AppearanceSource>& appearance();
  SpeechOutput& speech();

 private:
  std::optional<std::string> display_;
  std::unique_ptr<LinuxKeyEventSource> keyEvents_;
  std::unique_ptr<LinuxKeyEventPoster> poster_;
  std::unique_ptr<LinuxFrontApplication> front_;
  std::shared_ptr<atspi::AtspiBus> bus_;
  std::shared_ptr<atspi::AtspiFocusWatcher> focus_;
  std::unique_ptr<atspi::LinuxAccessibilityReader> reader_;
  std::unique_ptr<LinuxSecureInput> secure_;
  std::unique_ptr<LinuxInputPermissions> permissions_;
  std::unique_ptr<LinuxInputMethods> inputMethods_;
  std::unique_ptr<LinuxCaretReader> caretReader_;
  std::shared_ptr<CaretEventSource> caretEvents_;
  bool caretEventsTried_ = false;
  std::mutex caretEventsLock_;
  std::shared_ptr<ScreenReaderStatus> screenReader_;
  std::shared_ptr<AppearanceSource> appearance_;
  std::unique_ptr<SpeechOutput> speech_;
};

}  // namespace morvelt::linux_desktop
