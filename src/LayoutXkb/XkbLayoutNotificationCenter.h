#pragma once
// The desktop's layout notifications: watches the X server's XKB layouts (the keymap, the rules
// names and the current group) and posts the two input-source notifications, "enabled sources
// changed" when the keymap or the rules names change and "selected source changed" when the
// current group changes.

#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "Platform/Base/InMemoryNotificationCenter.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/WakeSignal.h"

namespace morvelt::xkb {

class XkbLayoutNotificationCenter final : public NotificationCenter {
 public:
  // Watches the display ($DISPLAY by default). Without a reachable display it posts nothing.
  explicit XkbLayoutNotificationCenter(std::optional<std::string> display = std::nullopt);
  ~XkbLayoutNotificationCenter() override;
  XkbLayoutNotificationCenter(const XkbLayoutNotificationCenter&) = delete;
  XkbLayoutNotificationCenter& operator=(const XkbLayoutNotificationCenter&) = delete;

  [[nodiscard]] Subscription observe(std::string name, std::function<void()> callback) override;
  // Whether an X server is being watched.
  [[nodiscard]] bool watching() const noexcept { return watcher_.joinable(); }

 private:
  void watch();

  InMemoryNotificationCenter dispatch_;
  WakeSignal wake_;
  struct Connection;
  std::unique_ptr<Connection> connection_;
  std::thread watcher_;
};

}  // namespace morvelt::xkb
