#pragma once
// The desktop's installed applications from their desktop entries: "applications" under
// $XDG_DATA_HOME and each folder of $XDG_DATA_DIRS (the first folder that has an entry id
// wins; "sub/app.desktop" has the id "sub-app"). An application goes by its entry id and by
// its StartupWMClass (either also with case set aside, as window classes are often capitalised:
// "Gcr-prompter"); a hidden entry hides the id from the folders after it. Entries are read
// once, on first use, and again after `reload()`. Identifiers that are not safe
// (AppIdentifier) are never looked up, and entries over 64 KiB or beyond the 4096th are
// left out.

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "MorveltApp/Core/AppRules/InstalledApplications.h"
#include "Platform/Session/ApplicationIDs.h"

namespace morvelt::app {

class XdgApplications final : public InstalledApplications {
 public:
  static constexpr std::size_t maximumEntries = 4096;
  static constexpr std::uintmax_t maximumEntryBytes = 64 * 1024;

  // The folders to read, in order of precedence; by default the XDG ones.
  explicit XdgApplications(std::vector<std::filesystem::path> folders = standardFolders());

  [[nodiscard]] static std::vector<std::filesystem::path> standardFolders();

  [[nodiscard]] bool isInstalled(std::string_view id) override;
  [[nodiscard]] std::optional<std::string> name(std::string_view id) override;
  [[nodiscard]] std::vector<InstalledApplication> all() override;
  [[nodiscard]] std::optional<InstalledApplication> application(std::string_view id) override;
  // The entry's icon name, for the icon lookup.
  [[nodiscard]] std::optional<std::string> iconName(std::string_view id);

  // Reads the folders again at the next question.
  void reload();

 private:
  void loadLocked();
  const InstalledApplication* findLocked(std::string_view id);

  std::vector<std::filesystem::path> folders_;
  std::mutex mutex_;
  bool loaded_ = false;
  std::map<std::string, InstalledApplication, std::less<>> entries_;
  std::map<std::string, std::string, std::less<>> windowClasses_;    // StartupWMClass to entry id
  std::map<std::string, std::string, ApplicationIDs::Less> folded_;  // entry id or class, in any case, to entry id
};

}  // namespace morvelt::app
