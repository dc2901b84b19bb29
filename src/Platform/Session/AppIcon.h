#pragma once
// Installed applications' icons and names, found by application id (a Mac bundle identifier,
// or on Linux the desktop id or window class of an application). The icon comes as PNG data of
// a 64 × 64 RGBA image, the form every view and the clipboard store keep it in.
//
// An id comes from outside (another program's window properties, the clipboard database): it is
// looked up only when `isSafeIdentifier` accepts it, so it can never name a file elsewhere.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvelt {

class AppIcon {
 public:
  // The side of the icon's image in pixels.
  static constexpr int side = 64;

  virtual ~AppIcon() = default;

  // The application's icon drawn into 64 × 64 pixels, as PNG data; nothing when no such
  // application is installed or its icon cannot be drawn. Main thread.
  [[nodiscard]] virtual std::optional<std::vector<std::uint8_t>> png(std::string_view appID) = 0;
  // Whether the last `png` of `appID` gave nothing because the icon was not drawn in time, not
  // because there is none: a later call may give it (an implementation that draws off the
  // caller's thread under a deadline keeps a late answer for the next call). Main thread.
  [[nodiscard]] virtual bool stillComing(std::string_view appID) {
    (void)appID;
    return false;
  }
  // The application's display name in the user's language; nothing when no such application is
  // installed. Any thread.
  [[nodiscard]] virtual std::optional<std::string> name(std::string_view appID) = 0;

  // 1 to 255 characters of A-Z, a-z, 0-9, '.', '_' and '-', without "..".
  [[nodiscard]] static bool isSafeIdentifier(std::string_view appID) noexcept {
    if (appID.empty() || appID.size() > 255 || appID.find("..") != std::string_view::npos) return false;
    for (const char c : appID) {
      const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
      const bool digit = c >= '0' && c <= '9';
      if (!letter && !digit && c != '.' && c != '_' && c != '-') return false;
    }
    return true;
  }
};

}  // namespace morvelt
