#pragma once
// Secure keyboard entry on an X11 desktop. X11 has no such mode, and raw keyboard events
// reach listeners even while another client grabs the keyboard, so the program switches
// itself off wherever a password is being typed:
// - while the focused element is a password field (AT-SPI role "password text") of the
//   application in front;
// - while the session is locked (the screen saver's ActiveChanged on the session bus);
// - while a known password prompt is in front: pinentry, ssh-askpass and the like, polkit
//   authentication agents, keyring prompts.
// isEnabled() is one atomic load: the key tap asks it for every event.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/Base/Registration.h"
#include "Platform/Session/FrontApplication.h"
#include "Platform/Session/SecureInput.h"

namespace morvelt::atspi {
class AtspiFocusWatcher;
}

namespace morvelt::linux_desktop {

class LinuxSecureInput final : public SecureInput {
 public:
  struct Options {
    std::shared_ptr<atspi::AtspiFocusWatcher> focus;  // password fields; not watched without one
    FrontApplication* front = nullptr;                // prompts in front; must outlive this object
    bool watchScreenLock = true;                      // the session bus's screen saver
  };

  explicit LinuxSecureInput(Options options);
  ~LinuxSecureInput() override;
  LinuxSecureInput(const LinuxSecureInput&) = delete;
  LinuxSecureInput& operator=(const LinuxSecureInput&) = delete;

  [[nodiscard]] bool isEnabled() const override { return enabled_.load(std::memory_order_acquire); }
  [[nodiscard]] std::optional<SecureInputHolder> holder() const override;

  // Whether an application is a password prompt (by its application id or name).
  static bool isPasswordPrompt(const RunningApplication& app);

  // What the verdict rests on now.
  struct Reasons {
    bool passwordField = false;
    bool screenLocked = false;
    bool promptInFront = false;
  };
  [[nodiscard]] Reasons reasons() const;

  class ScreenLock;

 private:
  void update();

  // What the watchers' callbacks reach this object through: cleared (under its lock) before
  // the object goes, so that a callback already under way either finishes first or finds it
  // gone.
  struct Gate {
    std::mutex mutex;
    LinuxSecureInput* owner = nullptr;
  };
  static std::function<void()> through(const std::shared_ptr<Gate>& gate);

  Options options_;
  std::atomic<bool> enabled_{false};
  mutable std::mutex mutex_;
  Reasons reasons_;
  std::optional<SecureInputHolder> holder_;
  std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
  Registration focusObserver_;
  Registration frontObserver_;
  std::unique_ptr<ScreenLock> screenLock_;
};

}  // namespace morvelt::linux_desktop
