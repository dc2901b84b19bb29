/*
 * Matches an application id to a desktop entry through GIO and gets its icon as PNG from the icon
 * worker. `entry` and `png` both run `find` as a job on the worker thread, and `name` builds on
 * `entry`. `found_` remembers entries and `late_` the ids whose PNG is overdue; `mutex_` guards
 * both and is released while a caller waits for the worker. Finished PNGs are kept by the worker,
 * under keys that carry `serial_`.
 */
#include "Platform/Linux/Icons/LinuxAppIcon.h"

// GIO first: its headers use names that Qt's keywords would otherwise take.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <QGuiApplication>
#include <QIcon>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <memory>
#include <mutex>

#include "Platform/Linux/Icons/IconTheme.h"
#include "Platform/Linux/Icons/IconWorker.h"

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
  // `tolower` is undefined for negative values, so each character goes through `unsigned char`
  // first. In the "C" locale, bytes outside ASCII stay as they are.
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
  // The icon is borrowed from the app info and must not be released here. An icon that is neither
  // themed nor a file leaves `entry.icon` empty.
  if (GIcon* icon = g_app_info_get_icon(app)) {
    if (G_IS_THEMED_ICON(icon)) {
      const gchar* const* names = g_themed_icon_get_names(G_THEMED_ICON(icon));
      // Only the first name, the preferred one, is kept; GIO's further fallback names are dropped.
      if (names != nullptr && names[0] != nullptr) entry.icon = names[0];
    } else if (G_IS_FILE_ICON(icon)) {
      // Null for a file without a local path; otherwise the string belongs to the caller, hence
      // the `g_free`.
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

// The desktop's icon theme as the toolkit knows it, read on the toolkit's thread; elsewhere the
// last one read there.
std::string themeName() {
  static std::mutex mutex;
  // Empty until the first call on the toolkit's thread; the worker then uses hicolor.
  static std::string last;
  auto* application = QCoreApplication::instance();
  if (application != nullptr && QThread::currentThread() == application->thread() &&
      qobject_cast<QGuiApplication*>(application) != nullptr) {
    QString name = QIcon::themeName();
    if (name.isEmpty()) name = QIcon::fallbackThemeName();
    std::lock_guard lock(mutex);
    last = name.toStdString();
  }
  std::lock_guard lock(mutex);
  return last;
}

}  // namespace

LinuxAppIcon::LinuxAppIcon()
    : serial_([] {
        // Numbers start at 1, so the keys "entry 1 xterm" and "entry 2 xterm" belong to two
        // objects, and the second one asks GIO afresh.
        static std::atomic<std::uint64_t> made{0};
        return ++made;
      }()) {}

std::optional<LinuxAppIcon::Entry> LinuxAppIcon::find(const std::string& appID) {
  // Direct lookups first, which spare the scan below: "XTerm" tries "XTerm.desktop", then
  // "xterm.desktop".
  for (const std::string& candidate : {appID, lowered(appID)}) {
    if (DesktopInfo info{g_desktop_app_info_new((candidate + ".desktop").c_str())}) return entryOf(info.get());
  }
  // The file name in any case, the window class an entry declares, then the last part of a
  // reverse-domain file name.
  const std::string wanted = lowered(appID);
  // One pass collects the first match of each kind, because a stronger match may come later in the
  // list than a weaker one. The order of the returns ranks them.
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
      // "org.gnome.texteditor" gives "texteditor", which matches the wanted "TextEditor" once
      // lowered. An id without a dot has no last part to compare.
      const auto dot = id.rfind('.');
      if (dot != std::string::npos && id.substr(dot + 1) == wanted) byLastPart = entryOf(info);
    }
  }
  // Frees the list and its infos; the matches hold their own strings.
  g_list_free_full(all, g_object_unref);
  if (byName) return byName;
  if (byClass) return byClass;
  return byLastPart;
}

std::optional<LinuxAppIcon::Entry> LinuxAppIcon::entry(std::string_view appID) {
  if (!isSafeIdentifier(appID)) return std::nullopt;
  {
    std::lock_guard lock(mutex_);
    // A remembered miss is returned as well, so an id that matched nothing is not looked up again.
    if (auto known = found_.find(appID); known != found_.end()) return known->second;
  }
  // The desktop entries are other programs' files: read on the icon worker, waited for briefly.
  const std::string id(appID);
  // The outer optional says whether the worker answered, the inner one whether an entry matched.
  // Only an answer reaches `found_`.
  auto result = IconWorker::shared().run<std::optional<Entry>>("entry " + std::to_string(serial_) + " " + id,
                                                               themeName(), [id](IconTheme&) { return find(id); });
  if (!result) return std::nullopt;  // not in time: asked again next time
  std::lock_guard lock(mutex_);
  // If another thread stored the same id meanwhile, `emplace` keeps that entry and both callers
  // return it.
  return found_.emplace(id, std::move(*result)).first->second;
}

std::optional<std::string> LinuxAppIcon::name(std::string_view appID) {
  auto found = entry(appID);
  if (!found || found->name.empty()) return std::nullopt;
  return found->name;
}

std::optional<std::vector<std::uint8_t>> LinuxAppIcon::png(std::string_view appID) {
  if (!isSafeIdentifier(appID)) return std::nullopt;
  // The desktop entry is read on the worker too: it is another program's file.
  const std::string id(appID);
  auto drawn = IconWorker::shared().run<std::optional<std::vector<std::uint8_t>>>(
      "application " + std::to_string(serial_) + " " + id, themeName(),
      [id](IconTheme& theme) -> std::optional<std::vector<std::uint8_t>> {
        const auto found = find(id);
        if (!found || found->icon.empty()) return std::nullopt;
        return IconWorker::drawNow(found->icon, side, theme);
      });
  std::lock_guard lock(mutex_);
  if (!drawn) {
    late_.insert(id);
    return std::nullopt;
  }
  // Any answer ends the wait, even an empty one for an application without an icon.
  late_.erase(id);
  return std::move(*drawn);
}

bool LinuxAppIcon::stillComing(std::string_view appID) {
  std::lock_guard lock(mutex_);
  return late_.contains(appID);
}

std::optional<std::vector<std::uint8_t>> LinuxAppIcon::drawIcon(const std::string& icon, int pixels) {
  // The worker's key for this call has no serial, so all objects share these drawings.
  return IconWorker::shared().draw(icon, pixels, themeName());
}

}  // namespace morvelt::linux_icons
