#pragma once
// The program's own images, read from the data folder's "icon" folder each time they are asked
// for: the tray images of the status symbols (tray/light for light panels, tray/dark for dark
// ones; 16 to 48 pixels), and the application icon (hicolor/<n>x<n>/apps, the desktop entry's).

#include <QIcon>
#include <QPixmap>
#include <filesystem>
#include <string>

#include "MorveltApp/Core/Menu/StatusItem.h"

namespace morvelt::ui {

struct AppIcons {
  AppIcons() = delete;

  // The icon name of the application in the icon theme and of its desktop entry.
  static constexpr const char* applicationID = "com.hollowmarsh.morvelt";

  // <data folder>/icon
  [[nodiscard]] static std::filesystem::path folder();

  // A status symbol (or a program symbol named like one, "pause.circle") for a panel of that
  // darkness, at every size found; a null icon when none of its files loads.
  [[nodiscard]] static QIcon trayIcon(app::StatusSymbol symbol, bool darkPanel,
                                      const std::filesystem::path& iconFolder = folder());
  [[nodiscard]] static QIcon symbolIcon(const std::string& name, bool darkPanel,
                                        const std::filesystem::path& iconFolder = folder());
  // The application icon at every size found; a null icon when none loads.
  [[nodiscard]] static QIcon applicationIcon(const std::filesystem::path& iconFolder = folder());

  // A text drawn as an icon (the tray's stand-in when no image loads), in the palette's text colour.
  [[nodiscard]] static QIcon textIcon(const QString& text, bool darkPanel);

  // Whether panels and menus are dark, judged from the application palette's window colour.
  [[nodiscard]] static bool paletteIsDark();
};

}  // namespace morvelt::ui
