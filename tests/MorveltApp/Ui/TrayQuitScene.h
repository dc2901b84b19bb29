#pragma once
// Quitting the running program from its tray menu while other clients copy: a headless desktop
// with a tray host (trayer), the accessibility bus and an unlocked keyring; the program with its
// clipboard history; a client that copies every `interval` meanwhile. Each try starts the
// program, opens the menu from the icon, goes up to its last row ("Quit") with the keyboard,
// waits while copies arrive under the open menu, and chooses the row with Return. Shared by the
// test and the benchmark.

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "Platform/Base/Result.h"
#include "Platform/Linux/Atspi/AtspiFocusWatcher.h"
#include "Platform/Linux/X11/X11Connection.h"
#include "support/Process.h"
#include "support/TestDesktop.h"

namespace morvelt::ui {

class TrayQuitScene {
 public:
  struct Try {
    bool ended = false;   // the program ended within 20 seconds of Return
    int exitStatus = -1;  // -1 when it ended by a signal or did not end
    int signal = 0;
    int copiesUnderTheMenu = 0;         // copies made while the menu was open
    std::chrono::microseconds took{0};  // from Return to the program's end
    std::string failure;                // why the try could not be made (the menu did not open)
  };

  static Result<std::unique_ptr<TrayQuitScene>, std::string> start();
  ~TrayQuitScene();
  TrayQuitScene(const TrayQuitScene&) = delete;
  TrayQuitScene& operator=(const TrayQuitScene&) = delete;

  // One quit through the menu while a client copies every `interval`.
  Try quitThroughTheMenu(std::chrono::milliseconds interval);
  [[nodiscard]] std::string log() const;

 private:
  TrayQuitScene() = default;
  [[nodiscard]] std::string focusedName() const;
  // Whether a menu of the program stands on the screen.
  [[nodiscard]] bool menuShown() const;
  bool key(const std::string& keys) const;
  void startCopying(std::chrono::milliseconds interval);
  int stopCopying();

  std::unique_ptr<testing::TestDesktop> desktop_;
  std::unique_ptr<x11::X11Connection> x11_;
  std::shared_ptr<atspi::AtspiFocusWatcher> focus_;
  std::optional<testing::ProcessRecord> program_;
  std::thread copier_;
  std::atomic<bool> copying_{false};
  std::atomic<int> copies_{0};
  int tries_ = 0;
};

}  // namespace morvelt::ui
