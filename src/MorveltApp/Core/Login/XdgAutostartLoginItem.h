#pragma once
// Launch at login on a Linux desktop: an autostart entry (XDG Autostart) named after the
// application id in $XDG_CONFIG_HOME/autostart, whose Exec line starts the running program.
// The registration is on while that file exists, starts this program, and is neither Hidden
// nor switched off by the desktop (X-GNOME-Autostart-enabled=false).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "MorveltApp/Core/Login/LoginItemService.h"

namespace morvelt::app {

class XdgAutostartLoginItem final : public LoginItemService {
 public:
  static constexpr std::string_view fileName = "com.hollowmarsh.morvelt.desktop";

  // $XDG_CONFIG_HOME/autostart/com.hollowmarsh.morvelt.desktop
  [[nodiscard]] static std::filesystem::path standardEntryPath();

  // The standard entry, starting the running program.
  XdgAutostartLoginItem();
  XdgAutostartLoginItem(std::filesystem::path entryPath, std::filesystem::path program);

  [[nodiscard]] LoginItemStatus currentStatus() const override;
  [[nodiscard]] Result<Ok, Failure> registerItem() override;
  [[nodiscard]] Result<Ok, Failure> unregisterItem() override;

  [[nodiscard]] const std::filesystem::path& entryPath() const noexcept { return entryPath_; }

  // The whole entry for a program; nothing when its path is not absolute UTF-8 without
  // control characters.
  [[nodiscard]] static std::optional<std::string> entryText(const std::filesystem::path& program);

 private:
  std::filesystem::path entryPath_;
  std::filesystem::path program_;
};

}  // namespace morvelt::app
