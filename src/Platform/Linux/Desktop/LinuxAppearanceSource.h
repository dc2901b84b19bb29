#pragma once
// The desktop's appearance settings on Linux: the XDG desktop portal's "color-scheme" and
// "contrast" (when a portal runs; it is never started for this), else GNOME's interface settings
// through GSettings ("color-scheme", a "-dark" theme name, "enable-animations", and the
// accessibility "high-contrast"), and the screen-reader flag of the accessibility bus. Change
// signals are followed on a thread of its own. Without a session bus nothing is read (nothing
// may start one) and every setting stays open; reduced transparency is never stated here.

#include <functional>
#include <memory>
#include <mutex>

#include "Platform/Accessibility/ScreenReaderStatus.h"
#include "Platform/Base/ObserverList.h"
#include "Platform/Session/AppearanceSource.h"

namespace morvelt::linux_desktop {

class LinuxAppearanceSource final : public AppearanceSource {
 public:
  // `screenReader` supplies the screen-reader flag and its changes (none: always false).
  static std::shared_ptr<LinuxAppearanceSource> start(std::shared_ptr<ScreenReaderStatus> screenReader,
                                                      int timeoutMs = 500);
  ~LinuxAppearanceSource() override;
  LinuxAppearanceSource(const LinuxAppearanceSource&) = delete;
  LinuxAppearanceSource& operator=(const LinuxAppearanceSource&) = delete;

  [[nodiscard]] DesktopAppearance read() const override;
  Registration observe(std::function<void()> changed) override { return observers_.add(std::move(changed)); }

  // What the portal and GNOME's settings say, put together: the portal's answer when it gives
  // one (a colour scheme of 0, "no preference", gives none), else GNOME's, where the scheme
  // "default" means light unless the theme is a dark one.
  struct Settings {
    std::optional<std::uint32_t> portalColorScheme;  // 0 none, 1 dark, 2 light
    std::optional<std::uint32_t> portalContrast;     // 0 normal, 1 high
    std::optional<std::string> gnomeColorScheme;     // "default", "prefer-dark", "prefer-light"
    std::optional<std::string> gnomeTheme;           // "Adwaita-dark", ...
    std::optional<bool> gnomeAnimations;
    std::optional<bool> gnomeHighContrast;
  };
  [[nodiscard]] static DesktopAppearance combine(const Settings& settings, bool screenReader);

  struct Impl;

 private:
  LinuxAppearanceSource() = default;
  void changed();

  std::shared_ptr<ScreenReaderStatus> screenReader_;
  Registration screenReaderWatch_;
  ObserverList<> observers_;
  mutable std::mutex mutex_;
  Settings settings_;
  std::shared_ptr<Impl> impl_;
};

}  // namespace morvelt::linux_desktop
