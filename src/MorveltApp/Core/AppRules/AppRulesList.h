#pragma once
// Which applications the App Rules window lists, in which order, and the notes under a row.
// Pure: every call computes the whole list from its arguments.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "KeyTapCore/ProfileTable.h"
#include "MorveltApp/Core/AppRules/AppRuleRow.h"
#include "MorveltApp/Core/AppRules/InstalledApplications.h"

namespace morvelt::app {

class AppRulesList {
 public:
  AppRulesList() = delete;

  struct Inputs {
    // The live policies: the user's overrides over the shipped table.
    const keytap::ProfileTable& profiles;
    const std::vector<keytap::AppProfile>& shipped;
    // Whether such an application is installed.
    std::function<bool(const std::string&)> installed;
    // The recently activated applications, most recent first.
    const std::vector<std::string>& recent;
    // Applications the user added in the window since launch, in the order added.
    const std::vector<std::string>& added;
    // Applications whose "Keep copied text" rule is off.
    const std::set<std::string>& neverCapture;
    // The built-in clipboard deny list.
    const std::set<std::string>& defaultDeny;
    // The display name of an application, when one is known.
    std::function<std::optional<std::string>(const std::string&)> name;
    std::string ownBundleID;
    // The installed application an identifier names (its desktop entry), when known: the
    // identifiers of one application (its desktop id and its window class) give one row, and
    // a helper the desktop's menus hide (the keyring's prompt) is no application to list.
    std::function<std::optional<InstalledApplication>(const std::string&)> application = nullptr;
  };

  // Applications with a rule of the user's (sorted by name), then installed applications the
  // shipped tables know (sorted by name: the locale's natural order, case-insensitive, digits
  // by value, then the identifier), then the ones added and used lately (in that order);
  // each application once, in the first part that names it by any of its identifiers, never
  // the program itself, and no helper the menus hide unless the user gave it a rule.
  [[nodiscard]] static std::vector<AppRuleRow> rows(const Inputs& inputs);

  // The notes under a row, in order (localised).
  [[nodiscard]] static std::vector<std::string> notes(const AppRuleRow& row);
};

}  // namespace morvelt::app
