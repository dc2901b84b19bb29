#include "ClipCore/KeyedFiles.h"

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

namespace morvelt::clip {
namespace {

namespace fs = std::filesystem;

// Whether a database file or its log holds data: a missing one does not, an empty regular
// file does not, anything else (bytes, another kind of file, an error) does.
bool fileHoldsData(const fs::path& file) {
  std::error_code ec;
  const auto status = fs::symlink_status(file, ec);
  if (ec) return ec != std::errc::no_such_file_or_directory;
  if (status.type() == fs::file_type::not_found) return false;
  if (status.type() != fs::file_type::regular) return true;
  const auto size = fs::file_size(file, ec);
  return ec || size > 0;
}

// Whether the blob folder holds anything; a missing folder does not.
bool folderHoldsData(const fs::path& folder) {
  std::error_code ec;
  const auto status = fs::symlink_status(folder, ec);
  if (ec) return ec != std::errc::no_such_file_or_directory;
  if (status.type() == fs::file_type::not_found) return false;
  if (status.type() != fs::file_type::directory) return true;
  fs::directory_iterator entries(folder, ec);
  if (ec) return true;
  return entries != fs::directory_iterator();
}

std::string stamp(std::int64_t nowMS) {
  const std::time_t seconds = static_cast<std::time_t>(nowMS / 1000);
  std::tm local{};
  if (::localtime_r(&seconds, &local) == nullptr) return std::to_string(nowMS / 1000);
  char text[32] = {};
  if (std::strftime(text, sizeof text, "%Y-%m-%d-%H%M%S", &local) == 0) return std::to_string(nowMS / 1000);
  return text;
}

bool taken(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

}  // namespace

bool KeyedFiles::holdData() const {
  for (const auto name : names) {
    const fs::path path = folder_ / name;
    if (name == "Blobs") {
      if (folderHoldsData(path)) return true;
    } else if (!name.ends_with("-shm") && fileHoldsData(path)) {
      return true;
    }
  }
  return false;
}

Result<std::optional<fs::path>, std::error_code> KeyedFiles::setAside(std::int64_t nowMS) const {
  std::vector<std::string_view> present;
  for (const auto name : names) {
    std::error_code ec;
    const auto status = fs::symlink_status(folder_ / name, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) return fail(ec);
    if (status.type() != fs::file_type::not_found) present.push_back(name);
  }
  if (present.empty()) return std::optional<fs::path>{};

  // A new folder: its name is free, and making it claims it.
  const std::string base = std::string(setAsidePrefix) + stamp(nowMS);
  fs::path target;
  for (int n = 1;; ++n) {
    target = folder_ / (n == 1 ? base : base + "-" + std::to_string(n));
    if (taken(target)) continue;
    std::error_code ec;
    if (fs::create_directory(target, ec)) break;
    if (ec) return fail(ec);
  }
  std::error_code ec;
  fs::permissions(target, fs::perms::owner_all, ec);

  std::vector<std::string_view> moved;
  for (const auto name : present) {
    fs::rename(folder_ / name, target / name, ec);
    if (!ec) {
      moved.push_back(name);
      continue;
    }
    // Everything goes back where it was, so the history is whole in one place.
    for (const auto back : moved) {
      std::error_code ignored;
      fs::rename(target / back, folder_ / back, ignored);
    }
    std::error_code ignored;
    fs::remove(target, ignored);  // only when empty
    return fail(ec);
  }
  return std::optional<fs::path>{target};
}

std::vector<fs::path> KeyedFiles::setAsideFolders() const {
  std::vector<fs::path> found;
  std::error_code ec;
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code kind;
    if (it->path().filename().string().starts_with(setAsidePrefix) && it->is_directory(kind)) {
      found.push_back(it->path());
    }
  }
  // "-2" after the same second sorts after the first one's name.
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace morvelt::clip
