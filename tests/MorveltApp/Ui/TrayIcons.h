#pragma once
// Where a program's icon stands in the tray host (trayer) of a test desktop, read from the window
// tree (`xwininfo -root -tree`). Only an icon inside the host's panel counts: the icon's window
// stands first at the top left of the screen, the size of an icon, until the host takes it in,
// which a busy host does late, and a click there opens no menu.

#include <regex>
#include <string>
#include <vector>

namespace morvelt::ui {

// A box in top-left screen coordinates.
struct ScreenBox {
  int x = 0, y = 0, width = 0, height = 0;
  [[nodiscard]] std::string centreX() const { return std::to_string(x + width / 2); }
  [[nodiscard]] std::string centreY() const { return std::to_string(y + height / 2); }
};

// The icons in the tray host's panel of a program whose windows have the class `className`, in
// the order of the tree (a program started again may dock before the host let go of the last).
inline std::vector<ScreenBox> dockedIcons(const std::string& tree, const std::string& className) {
  std::vector<ScreenBox> icons;
  const std::regex line("\\(\"" + className +
                        "\" \"[^\"]*\"\\)\\s+(\\d+)x(\\d+)\\+-?\\d+\\+-?\\d+\\s+\\+(-?\\d+)\\+(-?\\d+)");
  const std::regex host("\\(\"panel\" \"trayer\"\\)\\s+(\\d+)x(\\d+)\\+-?\\d+\\+-?\\d+\\s+\\+(-?\\d+)\\+(-?\\d+)");
  std::smatch panel;
  if (!std::regex_search(tree, panel, host)) return icons;
  const ScreenBox tray{std::stoi(panel[3]), std::stoi(panel[4]), std::stoi(panel[1]), std::stoi(panel[2])};
  for (auto it = std::sregex_iterator(tree.begin(), tree.end(), line); it != std::sregex_iterator(); ++it) {
    const ScreenBox icon{std::stoi((*it)[3]), std::stoi((*it)[4]), std::stoi((*it)[1]), std::stoi((*it)[2])};
    const bool inPanel = icon.x >= tray.x && icon.x + icon.width <= tray.x + tray.width && icon.y >= tray.y &&
                         icon.y + icon.height <= tray.y + tray.height;
    if (icon.width > 1 && icon.width <= 64 && icon.y >= 0 && icon.y < 24 && inPanel) icons.push_back(icon);
  }
  return icons;
}

}  // namespace morvelt::ui
