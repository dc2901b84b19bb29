#pragma once
// Watches the Secret Service for a collection of the keyring becoming unlocked, whoever unlocked
// it: the keyring's own prompt, another program, `secret-tool`, a login. A thread of its own
// listens on a private connection to the session bus and reads each changed collection's
// "Locked" property there; `onUnlock` runs on that thread at every change from locked to
// unlocked, and once as soon as it listens when the default collection is unlocked by then (it
// may have been unlocked since its reader last found it locked). Without a session bus, or
// with nobody owning the Secret Service's name, nothing is ever called.

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace morvelt::linux_secrets {

class SecretServiceUnlocks {
 public:
  // `busAddress`: the session bus (none: nothing to watch).
  SecretServiceUnlocks(std::function<void()> onUnlock, std::optional<std::string> busAddress);
  // Stops listening and waits for the thread; `onUnlock` is not called after it returns.
  ~SecretServiceUnlocks();
  SecretServiceUnlocks(const SecretServiceUnlocks&) = delete;
  SecretServiceUnlocks& operator=(const SecretServiceUnlocks&) = delete;

  // Waits until the watch is set up: whether it listens (for tests).
  [[nodiscard]] bool listening() const;

 private:
  struct Listener;
  std::unique_ptr<Listener> listener_;
};

}  // namespace morvelt::linux_secrets
