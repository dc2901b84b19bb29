#pragma once
// The applications installed on the desktop, as the App Rules window asks about them: whether
// one is installed, its name, and the list to pick one from. XdgApplications reads the
// desktop entries; InMemoryApplications serves tests and the screen renderer.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvelt::app {

// One application the user can pick.
struct InstalledApplication {
  std::string id;        // the desktop entry's id ("org.gnome.Terminal")
  std::string name;      // its name in the current language
  std::string iconName;  // its icon's name in the icon theme, or a path; empty without one
  // The window class its windows go by (the entry's StartupWMClass), when the entry names one.
  std::string windowClass = {};
  // Whether the desktop's menus list it: an entry they hide (NoDisplay) is a helper, such as the
  // keyring's password prompt, which no user starts or sets rules for.
  bool listed = true;
  friend bool operator==(const InstalledApplication&, const InstalledApplication&) = default;
};

class InstalledApplications {
 public:
  virtual ~InstalledApplications() = default;
  // Whether an application goes by the identifier: its desktop entry's id or its window class.
  [[nodiscard]] virtual bool isInstalled(std::string_view id) = 0;
  // Its name in the current language, when it is installed.
  [[nodiscard]] virtual std::optional<std::string> name(std::string_view id) = 0;
  // The applications a user can pick (shown in menus), by name.
  [[nodiscard]] virtual std::vector<InstalledApplication> all() = 0;
  // The application an identifier names: the entry of that id, or of that window class, or,
  // failing both, the one whose id or window class it is when case is set aside (a window class
  // "Gcr-prompter" is the entry "gcr-prompter"). Listed or not.
  [[nodiscard]] virtual std::optional<InstalledApplication> application(std::string_view id) = 0;
};

}  // namespace morvelt::app
