#pragma once
// Application icons and names on a Linux desktop. An application id (a desktop id such as
// "org.gnome.TextEditor", or a window class such as "XTerm") is matched to the application's
// desktop entry in the XDG data folders (GIO's index; an entry whose program is not installed
// does not count): by its file name, in any case, then by the entry's StartupWMClass, then by
// the last part of a reverse-domain file name. The entry's Name (in the user's language) is the
// name; its Icon, looked up in the icon theme (or read from the file it names), is drawn into
// 64 × 64 pixels and encoded as PNG, off the caller's thread and under a deadline (IconWorker:
// only regular files of a bounded size are read). SVG icons need Qt's SVG plugins (libqt6svg6).
//
// Ids that `AppIcon::isSafeIdentifier` refuses are never looked up. Matches and icons are
// remembered for the life of the object (an application installed later is found by a new
// object).

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Session/AppIcon.h"

namespace morvelt::linux_icons {

class LinuxAppIcon final : public AppIcon {
 public:
  LinuxAppIcon();

  // What an application's desktop entry says.
  struct Entry {
    std::string desktopID;  // "org.gnome.TextEditor.desktop"
    std::string name;       // the Name in the user's language
    std::string icon;       // an icon theme name, or an absolute file path; may be empty
    friend bool operator==(const Entry&, const Entry&) = default;
  };

  // Any thread: the entry and the icon are read and drawn on the icon worker, and the caller
  // waits at most its deadline (IconWorker).
  [[nodiscard]] std::optional<std::vector<std::uint8_t>> png(std::string_view appID) override;
  // Whether the last `png` of the id ran out of the worker's deadline: the worker keeps the late
  // answer for the next call. Any thread.
  [[nodiscard]] bool stillComing(std::string_view appID) override;
  // Any thread; the caller waits at most the worker's deadline.
  [[nodiscard]] std::optional<std::string> name(std::string_view appID) override;

  // The desktop entry of an application id; nothing when none matches, the id is unsafe or the
  // entries could not be read in time (GIO reads every entry, and waits on a FIFO among them:
  // that wait holds the worker, never the caller). Any thread.
  [[nodiscard]] std::optional<Entry> entry(std::string_view appID);

  // An icon (a theme name or an absolute path) drawn into `side` × `side` pixels (scaled to fill
  // the square) as PNG; nothing when it cannot be found, read or drawn in time. Any thread; the
  // theme is the one the toolkit last named on its own thread.
  [[nodiscard]] static std::optional<std::vector<std::uint8_t>> drawIcon(const std::string& icon, int pixels = side);

 private:
  static std::optional<Entry> find(const std::string& appID);

  std::mutex mutex_;
  std::map<std::string, std::optional<Entry>, std::less<>> found_;
  // The ids whose last icon was not drawn in time.
  std::set<std::string, std::less<>> late_;
  // Tells this object's icons apart from another's among the worker's answers.
  const std::uint64_t serial_;
};

}  // namespace morvelt::linux_icons
