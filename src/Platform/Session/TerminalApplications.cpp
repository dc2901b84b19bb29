#include "Platform/Session/TerminalApplications.h"

namespace morvelt {

const std::set<std::string, std::less<>>& TerminalApplications::names() {
  static const std::set<std::string, std::less<>> all{
      // macOS bundle identifiers.
      "com.apple.Terminal", "com.googlecode.iterm2", "dev.warp.Warp-Stable", "io.alacritty", "net.kovidgoyal.kitty",
      "com.mitchellh.ghostty", "com.github.wez.wezterm",
      // Linux, each terminal by its desktop id, its window's class and instance, and its
      // executable. GNOME's three.
      "org.gnome.Terminal", "gnome-terminal", "Gnome-terminal", "gnome-terminal-server", "org.gnome.Console", "kgx",
      "Kgx", "org.gnome.Ptyxis", "app.devsuite.Ptyxis", "ptyxis", "Ptyxis",
      // KDE's.
      "org.kde.konsole", "konsole", "org.kde.yakuake", "yakuake", "Yakuake",
      // The other desktops' (Xfce, MATE, LXDE, LXQt, Enlightenment, Deepin).
      "xfce4-terminal", "Xfce4-terminal", "org.xfce.Terminal", "mate-terminal", "Mate-terminal",
      "mate-terminal.wrapper", "lxterminal", "Lxterminal", "qterminal", "org.lxqt.QTerminal", "terminology",
      "Terminology", "deepin-terminal", "Deepin-terminal",
      // VTE terminals of their own.
      "com.gexperts.Tilix", "tilix", "Tilix", "terminator", "Terminator", "guake", "Guake", "tilda", "Tilda", "sakura",
      "Sakura", "roxterm", "Roxterm", "com.raggesilver.BlackBox", "blackbox", "lilyterm", "Lilyterm",
      // X's own and the small ones.
      "xterm", "XTerm", "UXTerm", "uxterm", "koi8rxterm", "lxterm", "URxvt", "urxvt", "urxvtd", "rxvt", "Rxvt",
      "rxvt-unicode", "st", "st-256color", "St", "stterm", "mlterm", "Mlterm", "zutty", "Zutty", "foot", "footclient",
      "cool-retro-term",
      // GPU-drawn ones.
      "kitty", "Alacritty", "alacritty", "org.alacritty.Alacritty", "org.wezfurlong.wezterm", "wezterm", "wezterm-gui",
      "dev.warp.Warp", "warp-terminal", "ghostty", "contour", "org.contourterminal.Contour",
      // Debian's name for whichever terminal the system chose.
      "x-terminal-emulator"};
  return all;
}

bool TerminalApplications::isTerminal(std::string_view name) { return names().contains(name); }

bool TerminalApplications::isTerminalRole(std::string_view desktopRole) noexcept { return desktopRole == "terminal"; }

}  // namespace morvelt
