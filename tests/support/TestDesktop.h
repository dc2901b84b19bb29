#pragma once
// A throw-away headless desktop for one test run: the pieces a test asks for (Xvfb with
// chosen keyboard layouts, a window manager (openbox unless another is named), a private D-Bus
// session bus, the accessibility bus, an unlocked gnome-keyring) over private HOME and XDG
// folders. Everything it starts is ended by pid when it stops, including the services the bus
// activated on its behalf and whatever the window manager spawned. Its default web browser is a
// stand-in that only records the addresses it is handed, whatever browser the machine has (or
// none): a program that opens an address opens it there.
//
//   TestDesktopOptions options;
//   options.layouts = {"us", "ua", "ru"};
//   auto desktop = TestDesktop::start(options);
//   ASSERT_TRUE(desktop) << desktop.error();
//   runProgram(morveltExecutable(), {"--check"}, desktop->environment());

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Base/Result.h"
#include "support/Process.h"

struct xcb_connection_t;

namespace morvelt::testing {

// The window managers a test desktop can run; `none` leaves the focus to the X server
// (PointerRoot).
enum class WindowManagerKind { openbox, metacity, mutter, xfwm4, i3, kwin, fluxbox, none };

// The program's name ("openbox", "kwin_x11", …, "none").
std::string windowManagerName(WindowManagerKind kind);
// The kind of a name windowManagerName gives ("kwin" too); nothing for another name.
std::optional<WindowManagerKind> windowManagerNamed(const std::string& name);
// Every window manager but none, openbox first.
std::vector<WindowManagerKind> everyWindowManager();

// The input methods a test desktop can put in the key path, each set up as a desktop does: IBus
// with the plain US engine and the system's layouts kept, Fcitx 5 with its US keyboard alone;
// the applications started on it get GTK_IM_MODULE, QT_IM_MODULE and XMODIFIERS for it.
enum class InputMethodKind { none, ibus, fcitx5 };

// "none", "ibus", "fcitx5".
std::string inputMethodName(InputMethodKind kind);
std::optional<InputMethodKind> inputMethodNamed(const std::string& name);

struct TestDesktopOptions {
  bool display = true;                         // Xvfb on a free display number
  std::vector<std::string> layouts;            // setxkbmap -layout (none: the server's default)
  std::vector<std::string> variants;           // setxkbmap -variant, one per layout ("" for none)
  std::string xkbOptions;                      // setxkbmap -option
  bool windowManager = false;                  // openbox, or `windowManagerKind` (needs the display)
  bool sessionBus = false;                     // a private D-Bus session bus
  bool accessibility = false;                  // the AT-SPI bus, activated (implies the session bus)
  std::optional<std::string> keyringPassword;  // gnome-keyring, unlocked with this password (implies the bus)
  bool exportEnvironment = false;              // also set the variables in this process until stop
  // How long the start waits for each piece (the display, the keymap, the bus, the window
  // manager, the accessibility bus, the keyring) before it gives up and says why. A quiet machine
  // needs a fraction of a second for each, and every wait ends as soon as its piece is ready; a
  // machine busy with other work (a build, other test desktops) can take many seconds.
  std::chrono::milliseconds startTimeout{60000};
  // The window manager `windowManager` runs.
  WindowManagerKind windowManagerKind = WindowManagerKind::openbox;
  // The session's org.a11y.Status.IsEnabled set true on this desktop's own bus, as an assistive
  // technology that is on leaves it: Firefox and Qt 5 show their text over AT-SPI only then,
  // and read it as they start (implies accessibility).
  bool assistiveTechnologies = false;
  // The input method started on the desktop's own bus and ended with it (implies the bus).
  InputMethodKind inputMethod = InputMethodKind::none;

  // The keyboard of a user who types English, Ukrainian and Russian: us, ua(winkeys), ru.
  static TestDesktopOptions threeLanguageKeyboard();
  // Runs `kind` (none: no window manager).
  void useWindowManager(WindowManagerKind kind) {
    windowManager = kind != WindowManagerKind::none;
    windowManagerKind = kind;
  }
};

class TestDesktop {
 public:
  // Starts the pieces in order; on any failure everything started so far is stopped again.
  static Result<std::unique_ptr<TestDesktop>, std::string> start(const TestDesktopOptions& options);

  ~TestDesktop();
  TestDesktop(const TestDesktop&) = delete;
  TestDesktop& operator=(const TestDesktop&) = delete;

  // ":<n>", or empty without a display.
  [[nodiscard]] const std::string& display() const noexcept { return display_; }
  // The session bus address, or empty without a bus.
  [[nodiscard]] const std::string& busAddress() const noexcept { return busAddress_; }
  // The window manager running (none without one), and how long it took from its start to
  // running the screen (owning WM_S0, which fluxbox never takes, and naming its EWMH check
  // window) and naming a first window active (openbox: managing one).
  [[nodiscard]] WindowManagerKind windowManager() const noexcept { return windowManager_; }
  [[nodiscard]] std::chrono::milliseconds windowManagerStartTime() const noexcept { return windowManagerStartTime_; }
  // The private HOME; XDG folders live inside it.
  [[nodiscard]] const std::filesystem::path& home() const noexcept { return root_; }
  // The variables a program needs to run on this desktop: DISPLAY, DBUS_SESSION_BUS_ADDRESS,
  // HOME, the XDG folders and the marker that finds every process started for this desktop.
  [[nodiscard]] const EnvironmentChanges& environment() const noexcept { return environment_; }
  // Starts a program on this desktop (its environment plus `extra`), ended with the desktop;
  // a description of the failure when it could not start.
  Result<ProcessRecord, std::string> launch(const std::vector<std::string>& arguments,
                                            const EnvironmentChanges& extra = {});
  // Starts a tray host (trayer) docked along the top edge at the right, and waits until it is up:
  // it owns the tray selection, where icons ask to be taken in, and its panel is mapped. A
  // description of the failure when it did not come up.
  Result<ProcessRecord, std::string> launchTrayHost();
  // Another client (xclip) copies `text` to the clipboard (as the MIME type `target`, or as text)
  // and keeps serving it until the record is terminated, from the moment it owns the clipboard;
  // a description of the failure when it could not start or take the clipboard.
  Result<ProcessRecord, std::string> copyToClipboard(const std::string& text, const std::string& target = {}) const;
  // Runs xdotool (typing, key presses, clicks, window actions) on this desktop to its end, at
  // most 20 seconds.
  ProgramRun xdotool(const std::vector<std::string>& arguments) const;
  // The X id of the window the window manager has in front (decimal, as xdotool gives it), ""
  // when there is none.
  [[nodiscard]] std::string activeWindow() const;
  // The addresses the desktop's stand-in browser was handed, oldest first.
  [[nodiscard]] std::vector<std::string> openedAddresses() const;
  // The environment ("NAME=value") the stand-in browser was started with, the last time.
  [[nodiscard]] std::vector<std::string> openedEnvironment() const;
  // The processes still running that were started for this desktop (ours and bus-activated).
  [[nodiscard]] std::vector<ProcessRecord> processes() const;
  // Puts a new gnome-keyring in place of the running one (which ends), loading the login
  // keyring from disk: unlocked with `password`, or, without one, locked, as a login that did
  // not unlock it leaves it (the first read then prompts on this desktop's display). A
  // description of the failure when it did not take the secrets service.
  std::optional<std::string> replaceKeyring(const std::optional<std::string>& password);

  // Ends every process by pid (TERM, then KILL), restores the exported variables and removes
  // the private folders. Returns false when some process would not go. Called by the destructor.
  bool stop();

 private:
  TestDesktop() = default;
  std::optional<std::string> startAll(const TestDesktopOptions& options);
  std::optional<std::string> installBrowser();
  std::optional<std::string> startDisplay(const TestDesktopOptions& options);
  std::optional<std::string> startBus();
  std::optional<std::string> applyLayouts(const TestDesktopOptions& options);
  std::optional<std::string> startWindowManager(const TestDesktopOptions& options);
  std::optional<std::string> activateAccessibility(const TestDesktopOptions& options);
  std::optional<std::string> enableAssistiveTechnologies(const TestDesktopOptions& options);
  std::optional<std::string> startKeyring(const TestDesktopOptions& options);
  std::optional<std::string> startInputMethod(const TestDesktopOptions& options);
  std::optional<std::string> launchKeyring(const std::optional<std::string>& password, bool replace);
  [[nodiscard]] bool nameHasOwner(const std::string& name) const;
  void setVariable(const std::string& name, const std::string& value);
  std::vector<std::string> childEnvironment() const { return environmentWith(environment_); }

  std::string marker_;
  std::chrono::milliseconds startTimeout_{TestDesktopOptions{}.startTimeout};
  std::filesystem::path root_;
  std::string display_;
  std::string busAddress_;
  WindowManagerKind windowManager_ = WindowManagerKind::none;
  std::chrono::milliseconds windowManagerStartTime_{0};
  xcb_connection_t* probeConnection_ = nullptr;  // its window manager probe's ids stay taken
  EnvironmentChanges environment_;
  std::vector<ProcessRecord> started_;
  std::vector<std::pair<std::string, std::optional<std::string>>> savedVariables_;
  bool exported_ = false;
  bool stopped_ = false;
};

}  // namespace morvelt::testing
