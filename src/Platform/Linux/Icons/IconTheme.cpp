#include "Platform/Linux/Icons/IconTheme.h"

#include <glib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <set>

#include "Platform/Base/Paths.h"
#include "Platform/Base/TextFile.h"

namespace morvelt::linux_icons {
namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t indexLimit = 1024 * 1024;
// Inherited themes followed at most, a loop among themes included.
constexpr std::size_t themeLimit = 16;
constexpr const char* extensions[] = {".png", ".svg", ".xpm"};

bool isRegularFile(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    const auto end = std::min(text.find(separator, start), text.size());
    if (end > start) out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// A folder or theme name from a theme's index: one path below the theme, never above it.
bool isSafeRelative(const std::string& path) {
  if (path.empty() || path.front() == '/') return false;
  for (const auto& part : split(path, '/')) {
    if (part == "..") return false;
  }
  return true;
}

struct KeyFileFree {
  void operator()(GKeyFile* file) const { g_key_file_free(file); }
};

std::optional<std::string> text(GKeyFile* file, const std::string& group, const char* key) {
  gchar* value = g_key_file_get_string(file, group.c_str(), key, nullptr);
  if (value == nullptr) return std::nullopt;
  std::string out(value);
  g_free(value);
  return out;
}

int number(GKeyFile* file, const std::string& group, const char* key, int fallback) {
  GError* error = nullptr;
  const int value = g_key_file_get_integer(file, group.c_str(), key, &error);
  if (error != nullptr) {
    g_error_free(error);
    return fallback;
  }
  return value;
}

}  // namespace

IconTheme::Folders IconTheme::standardFolders() {
  Folders folders;
  if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
    folders.themes.push_back(fs::path(home) / ".icons");
  }
  std::vector<fs::path> data{paths::xdgDataHome()};
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  for (const auto& dir : split(dirs != nullptr && *dirs != '\0' ? dirs : "/usr/local/share:/usr/share", ':')) {
    if (dir.front() == '/') data.emplace_back(dir);
  }
  for (const auto& folder : data) {
    folders.themes.push_back(folder / "icons");
    folders.pixmaps.push_back(folder / "pixmaps");
  }
  if (std::find(folders.pixmaps.begin(), folders.pixmaps.end(), fs::path("/usr/share/pixmaps")) ==
      folders.pixmaps.end()) {
    folders.pixmaps.emplace_back("/usr/share/pixmaps");
  }
  return folders;
}

IconTheme::IconTheme(std::string theme, Folders folders)
    : theme_(theme.empty() ? "hicolor" : std::move(theme)), folders_(std::move(folders)) {}

bool IconTheme::Folder::matches(int wanted) const {
  switch (type) {
    case Type::fixed: return size == wanted;
    case Type::scalable: return minSize <= wanted && wanted <= maxSize;
    case Type::threshold: return size - threshold <= wanted && wanted <= size + threshold;
  }
  return false;
}

int IconTheme::Folder::distance(int wanted) const {
  switch (type) {
    case Type::fixed: return std::abs(size * scale - wanted);
    case Type::scalable:
      if (wanted < minSize * scale) return minSize * scale - wanted;
      if (wanted > maxSize * scale) return wanted - maxSize * scale;
      return 0;
    case Type::threshold:
      if (wanted < (size - threshold) * scale) return (size - threshold) * scale - wanted;
      if (wanted > (size + threshold) * scale) return wanted - (size + threshold) * scale;
      return 0;
  }
  return std::numeric_limits<int>::max();
}

const IconTheme::Theme* IconTheme::load(const std::string& name) {
  if (const auto known = themes_.find(name); known != themes_.end()) return known->second ? &*known->second : nullptr;
  std::optional<Theme> theme;
  for (const auto& folder : folders_.themes) {
    const auto index = files::readIfPresent(folder / name / "index.theme", indexLimit);
    if (!index.ok() || !index.value()) continue;
    std::unique_ptr<GKeyFile, KeyFileFree> file(g_key_file_new());
    const std::string& contents = *index.value();
    if (!g_key_file_load_from_data(file.get(), contents.data(), contents.size(), G_KEY_FILE_NONE, nullptr)) continue;
    theme.emplace();
    for (const auto& path : split(text(file.get(), "Icon Theme", "Directories").value_or(""), ',')) {
      if (!isSafeRelative(path)) continue;
      Folder entry;
      entry.path = path;
      entry.size = number(file.get(), path, "Size", 0);
      if (entry.size <= 0) continue;
      entry.scale = std::max(1, number(file.get(), path, "Scale", 1));
      entry.minSize = number(file.get(), path, "MinSize", entry.size);
      entry.maxSize = number(file.get(), path, "MaxSize", entry.size);
      entry.threshold = number(file.get(), path, "Threshold", 2);
      const auto type = text(file.get(), path, "Type").value_or("Threshold");
      entry.type = type == "Fixed"      ? Folder::Type::fixed
                   : type == "Scalable" ? Folder::Type::scalable
                                        : Folder::Type::threshold;
      theme->folders.push_back(std::move(entry));
    }
    for (const auto& parent : split(text(file.get(), "Icon Theme", "Inherits").value_or(""), ',')) {
      if (isSafeRelative(parent) && parent.find('/') == std::string::npos) theme->inherits.push_back(parent);
    }
    break;
  }
  const auto [stored, inserted] = themes_.emplace(name, std::move(theme));
  return stored->second ? &*stored->second : nullptr;
}

std::optional<fs::path> IconTheme::findIn(const Theme& theme, const std::string& themeName, const std::string& name,
                                          int size) const {
  for (const auto& folder : theme.folders) {
    if (folder.scale != 1 || !folder.matches(size)) continue;
    for (const auto& base : folders_.themes) {
      for (const char* extension : extensions) {
        const fs::path file = base / themeName / folder.path / (name + extension);
        if (isRegularFile(file)) return file;
      }
    }
  }
  // Else the nearest size, a larger one before any smaller one: it is drawn down, not blown up.
  std::optional<fs::path> closest;
  long best = std::numeric_limits<long>::max();
  for (const auto& folder : theme.folders) {
    const int largest = folder.type == Folder::Type::scalable    ? folder.maxSize * folder.scale
                        : folder.type == Folder::Type::threshold ? (folder.size + folder.threshold) * folder.scale
                                                                 : folder.size * folder.scale;
    const long distance = folder.distance(size) + (largest < size ? 1'000'000L : 0L);
    if (distance >= best) continue;
    for (const auto& base : folders_.themes) {
      for (const char* extension : extensions) {
        const fs::path file = base / themeName / folder.path / (name + extension);
        if (distance < best && isRegularFile(file)) {
          closest = file;
          best = distance;
        }
      }
    }
  }
  return closest;
}

std::optional<fs::path> IconTheme::find(const std::string& name, int size) {
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return std::nullopt;
  // The theme, the themes it inherits (breadth first), then hicolor.
  std::vector<std::string> order{theme_};
  std::set<std::string> seen{theme_};
  for (std::size_t i = 0; i < order.size() && order.size() < themeLimit; ++i) {
    const Theme* theme = load(order[i]);
    if (theme == nullptr) continue;
    for (const auto& parent : theme->inherits) {
      if (seen.insert(parent).second) order.push_back(parent);
    }
  }
  if (seen.insert("hicolor").second) order.emplace_back("hicolor");
  for (const auto& themeName : order) {
    if (const Theme* theme = load(themeName)) {
      if (auto file = findIn(*theme, themeName, name, size)) return file;
    }
  }
  for (const auto& folder : folders_.pixmaps) {
    for (const char* extension : extensions) {
      const fs::path file = folder / (name + extension);
      if (isRegularFile(file)) return file;
    }
  }
  return std::nullopt;
}

}  // namespace morvelt::linux_icons
