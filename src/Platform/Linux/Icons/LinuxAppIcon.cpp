#include "Platform/Linux/Icons/LinuxAppIcon.h"

// GIO first: its headers use names that Qt's keywords would otherwise take.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QThread>

#include <QStringList>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace morvelt::linux_icons {
namespace {

template <class T>
struct GUnref {
  void operator()(T* object) const {
    if (object != nullptr) g_object_unref(object);
  }
};
using DesktopInfo = std::unique_ptr<GDesktopAppInfo, GUnref<GDesktopAppInfo>>;

std::string lowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string text(const char* value) { return value == nullptr ? std::string() : std::string(value); }

LinuxAppIcon::Entry entryOf(GDesktopAppInfo* info) {
  LinuxAppIcon::Entry entry;
  auto* app = G_APP_INFO(info);
  entry.desktopID = text(g_app_info_get_id(app));
  entry.name = text(g_app_info_get_name(app));
  if (GIcon* icon = g_app_info_get_icon(app)) {
    if (G_IS_THEMED_ICON(icon)) {
      const gchar* const* names = g_themed_icon_get_names(G_THEMED_ICON(icon));
      if (names != nullptr && names[0] != nullptr) entry.icon = names[0];
    } else if (G_IS_FILE_ICON(icon)) {
      if (gchar* path = g_file_get_path(g_file_icon_get_file(G_FILE_ICON(icon)))) {
        entry.icon = path;
        g_free(path);
      }
    }
  }
  return entry;
}

// The desktop id without ".desktop".
std::string stem(std::string_view desktopID) {
  constexpr std::string_view suffix = ".desktop";
  if (desktopID.ends_with(suffix)) desktopID.remove_suffix(suffix.size());
  return std::string(desktopID);
}

// The XDG data folders, the user's first.
QStringList dataFolders() {
  QStringList folders;
  const char* home = std::getenv("XDG_DATA_HOME");
  if (home != nullptr && *home == '/') {
    folders << QString::fromLocal8Bit(home);
  } else if (const char* user = std::getenv("HOME"); user != nullptr && *user == '/') {
    folders << QString::fromLocal8Bit(user) + QStringLiteral("/.local/share");
  }
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  const QString system = dirs != nullptr && *dirs != '\0' ? QString::fromLocal8Bit(dirs)
                                                          : QStringLiteral("/usr/local/share:/usr/share");
  for (const QString& folder : system.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
    if (folder.startsWith(QLatin1Char('/'))) folders << folder;
  }
  return folders;
}

// Where a platform without a desktop theme of its own (a bare X session, the offscreen
// platform) leaves the icon theme unset, look where freedesktop.org icon themes live: the
// "icons" folders of the data folders, the hicolor theme, and "pixmaps" for icons outside any
// theme. A theme the desktop chose is left as it is.
void completeIconSearch() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (QIcon::themeName().isEmpty()) QIcon::setThemeName(QStringLiteral("hicolor"));
    if (QIcon::fallbackThemeName().isEmpty()) QIcon::setFallbackThemeName(QStringLiteral("hicolor"));
    QStringList themes = QIcon::themeSearchPaths();
    QStringList pixmaps = QIcon::fallbackSearchPaths();
    for (const QString& folder : dataFolders()) {
      if (!themes.contains(folder + QStringLiteral("/icons"))) themes << folder + QStringLiteral("/icons");
      if (!pixmaps.contains(folder + QStringLiteral("/pixmaps"))) pixmaps << folder + QStringLiteral("/pixmaps");
    }
    QIcon::setThemeSearchPaths(themes);
    QIcon::setFallbackSearchPaths(pixmaps);
  });
}

}  // namespace

std::optional<LinuxAppIcon::Entry> LinuxAppIcon::find(const std::string& appID) {
  for (const std::string& candidate : {appID, lowered(appID)}) {
    if (DesktopInfo info{g_desktop_app_info_new((candidate + ".desktop").c_str())}) return entryOf(info.get());
  }
  // The file name in any case, the window class an entry declares, then the last part of a
  // reverse-domain file name.
  const std::string wanted = lowered(appID);
  std::optional<Entry> byName;
  std::optional<Entry> byClass;
  std::optional<Entry> byLastPart;
  GList* all = g_app_info_get_all();
  for (GList* node = all; node != nullptr; node = node->next) {
    if (!G_IS_DESKTOP_APP_INFO(node->data)) continue;
    auto* info = G_DESKTOP_APP_INFO(node->data);
    if (!byClass) {
      if (const char* wmClass = g_desktop_app_info_get_startup_wm_class(info); wmClass && lowered(wmClass) == wanted) {
        byClass = entryOf(info);
      }
    }
    const std::string id = lowered(stem(text(g_app_info_get_id(G_APP_INFO(info)))));
    if (!byName && id == wanted) byName = entryOf(info);
    if (!byLastPart) {
      const auto dot = id.rfind('.');
      if (dot != std::string::npos && id.substr(dot + 1) == wanted) byLastPart = entryOf(info);
    }
  }
  g_list_free_full(all, g_object_unref);
  if (byName) return byName;
  if (byClass) return byClass;
  return byLastPart;
}

std::optional<LinuxAppIcon::Entry> LinuxAppIcon::entry(std::string_view appID) {
  if (!isSafeIdentifier(appID)) return std::nullopt;
  {
    std::lock_guard lock(mutex_);
    if (auto known = found_.find(appID); known != found_.end()) return known->second;
  }
  auto result = find(std::string(appID));
  std::lock_guard lock(mutex_);
  return found_.emplace(std::string(appID), std::move(result)).first->second;
}

std::optional<std::string> LinuxAppIcon::name(std::string_view appID) {
  auto found = entry(appID);
  if (!found || found->name.empty()) return std::nullopt;
  return found->name;
}

std::optional<std::vector<std::uint8_t>> LinuxAppIcon::png(std::string_view appID) {
  auto found = entry(appID);
  if (!found || found->icon.empty()) return std::nullopt;
  return drawIcon(found->icon);
}

std::optional<std::vector<std::uint8_t>> LinuxAppIcon::drawIcon(const std::string& icon) {
  // Pixmaps belong to the GUI thread of a running QGuiApplication.
  auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (application == nullptr || QThread::currentThread() != application->thread()) return std::nullopt;

  completeIconSearch();
  QIcon drawn;
  if (icon.starts_with('/')) {
    drawn = QIcon(QString::fromStdString(icon));
  } else {
    QString themed = QString::fromStdString(icon);
    for (const char* extension : {".png", ".svg", ".xpm"}) {
      if (themed.endsWith(QLatin1String(extension))) themed.chop(4);
    }
    drawn = QIcon::fromTheme(themed);
  }
  if (drawn.isNull()) return std::nullopt;

  // The smallest size that fills the square, else the largest there is; scalable icons are
  // drawn at the square's size.
  QSize size(side, side);
  const QList<QSize> sizes = drawn.availableSizes();
  if (!sizes.isEmpty()) {
    std::optional<QSize> atLeast;
    QSize largest = sizes.front();
    for (const QSize& s : sizes) {
      if (s.width() >= side && s.height() >= side && (!atLeast || s.width() < atLeast->width())) atLeast = s;
      if (s.width() > largest.width()) largest = s;
    }
    size = atLeast.value_or(largest);
  }
  const QPixmap pixmap = drawn.pixmap(size, 1.0);
  if (pixmap.isNull()) return std::nullopt;
  const QImage image = pixmap.toImage()
                           .convertToFormat(QImage::Format_ARGB32)
                           .scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return std::nullopt;
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace morvelt::linux_icons
