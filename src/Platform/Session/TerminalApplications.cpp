#include "Platform/Session/TerminalApplications.h"

namespace morvelt {

const std::set<std::string, ApplicationIDs::Less>& TerminalApplications::names() {
  static const std::set<std::string, ApplicationIDs::Less> all{
      // macOS bundle identifiers.
      "com.apple.Terminal", "com.googlecode.iterm2", "dev.warp.Warp-Stable", "io.alacritty", "net.kovidgoyal.kitty",
      "com.mitchellh.ghostty", "com.github.wez.wezterm",
      // Linux, each terminal by its desktop id, its window's class and instance, and its
      // executable, each once in whatever case. GNOME's three.
      "org.gnome.Terminal", "gnome-terminal", "gnome-terminal-server", "org.gnome.Console", "kgx", "org.gnome.Ptyxis",
      "app.devsuite.Ptyxis", "ptyxis",
      // KDE's.
      "org.kde.konsole", "konsole", "org.kde.yakuake", "yakuake",
      // The other desktops' (Xfce, MATE, LXDE, LXQt, Enlightenment, Deepin).
      "xfce4-terminal", "org.xfce.Terminal", "mate-terminal", "mate-terminal.wrapper", "lxterminal", "qterminal",
      "org.lxqt.QTerminal", "terminology", "deepin-terminal",
      // VTE terminals of their own.
      "com.gexperts.Tilix", "tilix", "terminator", "guake", "tilda", "sakura", "roxterm", "com.raggesilver.BlackBox",
      "blackbox", "lilyterm",
      // X's own and the small ones.
      "xterm", "uxterm", "koi8rxterm", "lxterm", "urxvt", "urxvtd", "rxvt", "rxvt-unicode", "st", "st-256color",
      "stterm", "mlterm", "zutty", "foot", "footclient", "cool-retro-term",
      // GPU-drawn ones.
      "kitty", "alacritty", "org.alacritty.Alacritty", "org.wezfurlong.wezterm", "wezterm", "wezterm-gui",
      "dev.warp.Warp", "warp-terminal", "ghostty", "contour", "org.contourterminal.Contour",
      // Debian's name for whichever terminal the system chose.
      "x-terminal-emulator"};
  return all;
}

bool TerminalApplications::isTerminal(std::string_view name) { return names().contains(name); }

bool TerminalApplications::isTerminalRole(std::string_view desktopRole) noexcept { return desktopRole == "terminal"; }

}  // namespace morvelt
