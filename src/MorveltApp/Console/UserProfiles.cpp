/*
 * Loads the user's application profiles from the first source that exists: the rules database,
 * then the legacy JSON file, then an empty list. A source that exists but cannot be loaded ends
 * the search with an error, so the legacy file never stands in for a database that failed to open.
 */
#include "MorveltApp/Console/UserProfiles.h"

#include <exception>
#include <filesystem>

#include "ClipCore/DatabaseKey.h"
#include "ClipRules/RulesDatabase.h"
#include "MorveltApp/Console/Console.h"
#include "MorveltApp/Core/Shell/AppDelegate.h"
#include "Platform/Base/Paths.h"

namespace morvelt::console {

Result<std::vector<keytap::AppProfile>, std::string> systemUserProfiles() {
  const auto database = rules::RulesDatabase::standardURL();
  std::error_code ec;
  if (std::filesystem::exists(database, ec)) {
    try {
      auto keychain = clip::SystemKeychain::withoutPrompts();
      const auto credentials = clip::fetchStorageCredentials(keychain, clip::KeyedFiles(database.parent_path()),
                                                             clip::SystemKeychain::service);
      auto opened = rules::RulesDatabase::open(database, credentials.hexKey, app::AppDelegate::appBuild());
      auto profiles = rules::SQLiteProfileStore(opened, credentials.deviceID).load();
      if (!profiles) return fail(profiles.error().describe());
      return std::move(profiles).value();
    } catch (...) {
      // Anything thrown while fetching the key or opening the database becomes an error text, just
      // as a failed load() does.
      return fail(described(std::current_exception()));
    }
  }
  const auto legacy = paths::xdgDataHome() / std::string(ownApplicationID) / "profiles.json";
  if (std::filesystem::exists(legacy, ec)) {
    auto profiles = keytap::FileProfileStore(legacy).load();
    if (!profiles) return fail(profiles.error().describe());
    return std::move(profiles).value();
  }
  // Having neither source is a success with no profiles, which a caller can tell from a failure.
  return std::vector<keytap::AppProfile>{};
}

}  // namespace morvelt::console
