#include "MorveltApp/Core/AppRules/XdgApplications.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>
#include <system_error>

#include "MorveltApp/Core/AppRules/AppIdentifier.h"
#include "MorveltApp/Core/Login/DesktopEntry.h"
#include "Platform/Base/Paths.h"
#include "Platform/Base/TextFile.h"

namespace morvelt::app {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    const auto end = text.find(separator, start);
    const auto piece = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!piece.empty()) parts.emplace_back(piece);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return parts;
}

// The message languages in order of preference, each also without its country:
// "uk_UA.UTF-8" gives "uk_UA", "uk".
std::vector<std::string> languages() {
  std::vector<std::string> wanted;
  if (const char* list = std::getenv("LANGUAGE"); list && *list) wanted = split(list, ':');
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (const char* value = std::getenv(name); value && *value) {
      wanted.emplace_back(value);
      break;
    }
  }
  std::vector<std::string> result;
  for (auto language : wanted) {
    language = language.substr(0, language.find_first_of(".@"));
    if (language.empty() || language == "C" || language == "POSIX") continue;
    result.push_back(language);
    if (const auto underscore = language.find('_'); underscore != std::string::npos) {
      result.push_back(language.substr(0, underscore));
    }
  }
  return result;
}

std::string localizedName(const DesktopEntry& entry) {
  for (const auto& language : languages()) {
    if (auto name = entry.value("Name[" + language + "]"); name && !name->empty()) return *name;
  }
  return entry.value("Name").value_or("");
}

}  // namespace

XdgApplications::XdgApplications(std::vector<std::filesystem::path> folders) : folders_(std::move(folders)) {}

std::vector<std::filesystem::path> XdgApplications::standardFolders() {
  std::vector<fs::path> folders{paths::xdgDataHome() / "applications"};
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  const std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
  for (const auto& dir : split(list, ':')) folders.push_back(fs::path(dir) / "applications");
  return folders;
}

void XdgApplications::reload() {
  std::lock_guard lock(mutex_);
  loaded_ = false;
  entries_.clear();
  windowClasses_.clear();
  folded_.clear();
}

void XdgApplications::loadLocked() {
  if (loaded_) return;
  loaded_ = true;
  std::set<std::string, std::less<>> seen;  // ids a folder of higher precedence had, hidden ones too
  std::size_t read = 0;
  for (const auto& folder : folders_) {
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (it.depth() > 2) {
        it.disable_recursion_pending();
        continue;
      }
      const auto& path = it->path();
      if (path.extension() != ".desktop" || !it->is_regular_file(ec)) continue;
      if (read >= maximumEntries) return;
      auto relative = fs::relative(path, folder, ec).string();
      relative.resize(relative.size() - std::string_view(".desktop").size());
      std::replace(relative.begin(), relative.end(), '/', '-');
      if (!AppIdentifier::isSafe(relative) || seen.contains(relative)) continue;
      seen.insert(relative);
      if (fs::file_size(path, ec) > maximumEntryBytes || ec) continue;
      ++read;
      const auto text = files::readIfPresent(path);
      if (!text.ok() || !text.value()) continue;
      const auto entry = DesktopEntry::parse(*text.value());
      if (!entry || entry->value("Type") != "Application" || entry->boolean("Hidden") == true) continue;
      InstalledApplication found;
      found.id = relative;
      found.name = localizedName(*entry);
      if (found.name.empty()) found.name = relative;
      found.iconName = entry->value("Icon").value_or("");
      found.listed = entry->boolean("NoDisplay") != true;
      folded_.try_emplace(relative, relative);
      if (auto wmClass = entry->value("StartupWMClass"); wmClass && AppIdentifier::isSafe(*wmClass)) {
        windowClasses_.try_emplace(*wmClass, relative);
        folded_.try_emplace(*wmClass, relative);
        found.windowClass = *wmClass;
      }
      entries_.emplace(relative, std::move(found));
    }
  }
}

const InstalledApplication* XdgApplications::findLocked(std::string_view id) {
  if (!AppIdentifier::isSafe(id)) return nullptr;
  loadLocked();
  if (const auto it = entries_.find(id); it != entries_.end()) return &it->second;
  const auto entryOf = [&](const auto& index) -> const InstalledApplication* {
    const auto named = index.find(id);
    if (named == index.end()) return nullptr;
    const auto it = entries_.find(named->second);
    return it == entries_.end() ? nullptr : &it->second;
  };
  if (const auto* byClass = entryOf(windowClasses_)) return byClass;
  return entryOf(folded_);
}

bool XdgApplications::isInstalled(std::string_view id) {
  std::lock_guard lock(mutex_);
  return findLocked(id) != nullptr;
}

std::optional<std::string> XdgApplications::name(std::string_view id) {
  std::lock_guard lock(mutex_);
  const auto* entry = findLocked(id);
  if (!entry) return std::nullopt;
  return entry->name;
}

std::optional<std::string> XdgApplications::iconName(std::string_view id) {
  std::lock_guard lock(mutex_);
  const auto* entry = findLocked(id);
  if (!entry || entry->iconName.empty()) return std::nullopt;
  return entry->iconName;
}

std::optional<InstalledApplication> XdgApplications::application(std::string_view id) {
  std::lock_guard lock(mutex_);
  const auto* entry = findLocked(id);
  if (!entry) return std::nullopt;
  return *entry;
}

std::vector<InstalledApplication> XdgApplications::all() {
  std::lock_guard lock(mutex_);
  loadLocked();
  std::vector<InstalledApplication> result;
  for (const auto& [id, entry] : entries_) {
    if (entry.listed) result.push_back(entry);
  }
  std::stable_sort(result.begin(), result.end(),
                   [](const InstalledApplication& a, const InstalledApplication& b) { return a.name < b.name; });
  return result;
}

}  // namespace morvelt::app
