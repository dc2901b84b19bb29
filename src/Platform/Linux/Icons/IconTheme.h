#pragma once
// Where an icon theme keeps a named icon, looked up as desktops look icons up: the theme's folders (its index.theme)
// that match the size best, in the theme, the themes it inherits and hicolor, in each icon folder of the XDG data
// folders, then the "pixmaps" folders. It only looks at names: a file is found when it is a regular file, and nothing
// is read but the themes' index.theme files (regular files only, 1 MiB at most), once per theme.
//
// Not thread-safe: one thread owns an IconTheme (the icon worker's).

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace morvelt::linux_icons {

class IconTheme {
 public:
  struct Folders {
    std::vector<std::filesystem::path> themes;   // ~/.icons, <XDG data>/icons, in order
    std::vector<std::filesystem::path> pixmaps;  // <XDG data>/pixmaps, /usr/share/pixmaps
  };

  // The folders of $HOME, $XDG_DATA_HOME and $XDG_DATA_DIRS.
  [[nodiscard]] static Folders standardFolders();

  // `theme`: the desktop's icon theme; hicolor when empty.
  IconTheme(std::string theme, Folders folders);

  // The file of the icon named `name` (without extension: "org.gnome.TextEditor") for a square
  // of `size` pixels: .png, .svg or .xpm; nothing when no theme has it.
  [[nodiscard]] std::optional<std::filesystem::path> find(const std::string& name, int size);

  [[nodiscard]] const std::string& themeName() const noexcept { return theme_; }

 private:
  struct Folder {
    std::string path;  // "48x48/apps"
    int size = 0;
    int scale = 1;
    int minSize = 0;
    int maxSize = 0;
    int threshold = 2;
    enum class Type { fixed, scalable, threshold } type = Type::threshold;

    [[nodiscard]] bool matches(int wanted) const;
    [[nodiscard]] int distance(int wanted) const;
  };
  struct Theme {
    std::vector<Folder> folders;
    std::vector<std::string> inherits;
  };

  const Theme* load(const std::string& name);
  std::optional<std::filesystem::path> findIn(const Theme& theme, const std::string& themeName, const std::string& name,
                                              int size) const;

  std::string theme_;
  Folders folders_;
  std::map<std::string, std::optional<Theme>> themes_;
};

}  // namespace morvelt::linux_icons
