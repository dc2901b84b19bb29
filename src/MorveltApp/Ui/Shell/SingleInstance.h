#pragma once
// One running copy per user: the first start holds an exclusive lock on
// $XDG_RUNTIME_DIR/morvelt/instance.lock for its whole life and listens on the local socket
// beside it; a later start finds the lock taken, sends "show" to that socket and ends. The lock
// decides, so two starts racing each other cannot both run. The folder is the user's own
// (0700, owned by the user) and the listener serves only peers of the same user.

#include <QLocalServer>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace morvelt::ui {

class SingleInstance {
 public:
  enum class Role : std::uint8_t {
    primary,    // this process is the running copy
    secondary,  // another copy runs: it was asked to show itself (or could not be reached)
    failed,     // no usable folder or lock: run without the guard
  };

  // $XDG_RUNTIME_DIR/morvelt, or /tmp/morvelt-<uid> when the runtime folder is not set.
  [[nodiscard]] static std::filesystem::path defaultFolder();

  // Takes the lock in `folder` (made when missing). As the primary, listens and calls `onShow`
  // on the main thread when a later start asks. As a secondary, tells the running copy;
  // `told` says whether it took the message. Needs a QCoreApplication.
  static std::unique_ptr<SingleInstance> claim(const std::filesystem::path& folder, std::function<void()> onShow);

  // Whether a running copy listens in `folder`: its socket takes a connection (nothing is
  // sent, so it shows nothing). The lock is left alone, so a copy starting meanwhile is not
  // turned away.
  [[nodiscard]] static bool answers(const std::filesystem::path& folder);

  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  [[nodiscard]] Role role() const noexcept { return role_; }
  [[nodiscard]] bool told() const noexcept { return told_; }

 private:
  SingleInstance() = default;
  bool listen(const std::filesystem::path& socketPath);
  static bool tell(const std::filesystem::path& socketPath);

  Role role_ = Role::failed;
  bool told_ = false;
  int lockFd_ = -1;
  std::function<void()> onShow_;
  std::unique_ptr<QLocalServer> server_;
};

}  // namespace morvelt::ui
