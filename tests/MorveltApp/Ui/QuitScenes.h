#pragma once
// The running program brought into the states a user quits it in, on a headless desktop with
// the test window (three keyboard layouts, a window manager, the accessibility bus, an unlocked
// keyring), then ended with SIGTERM as a logout ends it: how it ended, how long it took, and
// whether the history, the rules and the settings it keeps are still whole afterwards. Shared by
// the quit tests and the quit benchmark.

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "Platform/Base/Result.h"
#include "support/ClipboardClient.h"
#include "support/Process.h"
#include "support/TestDesktop.h"
#include "support/TestWindowProcess.h"
#include "support/TypingTrial.h"

namespace morvelt::ui {

enum class QuitState {
  idle,              // ready, no clipboard history
  historyWaiting,    // the clipboard history running, nothing copied, some seconds after the start
  plateShowing,      // a live word offered a moment ago, its plate at the caret
  panelOpen,         // the history panel on screen
  historyOpen,       // the clipboard history running, holding an item
  justStarted,       // the start has only just finished: the engine and the dictionaries still load
  settingsSetAside,  // the settings file could not be read and went aside; the first-run window shows
  copyInFlight,      // the history reading a large copy that its owner sends in small parts, slowly
};

[[nodiscard]] std::string_view name(QuitState state) noexcept;

class QuitScenes {
 public:
  struct Quit {
    int exitStatus = -1;  // -1 when it ended by a signal or did not end
    int signal = 0;
    std::chrono::microseconds took{0};  // from SIGTERM to the process's end
  };

  // The desktop and the test window; a description of the failure.
  static Result<std::unique_ptr<QuitScenes>, std::string> start();
  ~QuitScenes();
  QuitScenes(const QuitScenes&) = delete;
  QuitScenes& operator=(const QuitScenes&) = delete;

  // Starts the program and brings it into the state; a description of the failure.
  std::optional<std::string> enter(QuitState state);
  // Sends SIGTERM and waits (at most 20 s) for the program to end.
  Quit quit();
  // Starts the program (the history and live correction on) and sends it `signal` `after` the
  // start (its first instruction: the launcher's, which blocks the signals), or once its log
  // holds `line`; waits (at most 20 s) for its end. `backgroundJob`
  // starts it as a shell starts a command with `&`: with SIGINT ignored.
  Quit interruptStart(int signal, std::chrono::milliseconds after, const std::string& line = {},
                      bool backgroundJob = false);
  // The X server's input devices (id and name): none of the program's may stay after it.
  [[nodiscard]] std::set<std::pair<int, std::string>> inputDevices() const;
  // Ends the X server under the program, as a session that ends can, and waits (at most 20 s)
  // for the program to end. The desktop has no display afterwards.
  Quit loseDisplay();
  // Whether what the program keeps survived the quit: the settings file (with what it was given,
  // and the unreadable one still aside), the rules database and the clipboard history (each
  // opened with the keyring's key, the history's integrity checked and its item still there).
  // A description of what is not whole.
  std::optional<std::string> intact(QuitState state) const;

  [[nodiscard]] std::string log() const;
  [[nodiscard]] testing::TestDesktop& desktop() { return *desktop_; }

 private:
  QuitScenes() = default;
  [[nodiscard]] std::filesystem::path settingsFile() const;
  [[nodiscard]] testing::EnvironmentChanges environment() const;
  [[nodiscard]] testing::ProgramRun console(const std::vector<std::string>& arguments) const;
  void writeSettings(QuitState state) const;
  std::optional<std::string> launch(const std::string& line);
  std::optional<std::string> copyAnItem();
  // Another client copies 400 kB in parts of 64 bytes, one every 5 ms after the program took
  // the one before (half a minute for the whole): returns once hundreds of parts went.
  std::optional<std::string> startASlowCopy();
  std::optional<std::string> offerALiveCorrection();
  std::optional<std::string> openThePanel();
  // Waits for the program's end after `sent`.
  Quit awaitQuit(std::chrono::steady_clock::time_point sent);

  std::unique_ptr<testing::TestDesktop> desktop_;
  std::unique_ptr<testing::TestWindowProcess> window_;
  std::unique_ptr<testing::UserKeyboard> keyboard_;
  std::unique_ptr<testing::ClipboardClient> sender_;
  std::optional<testing::ProcessRecord> program_;
  std::size_t logStart_ = 0;
  bool itemCopied_ = false;
};

}  // namespace morvelt::ui
