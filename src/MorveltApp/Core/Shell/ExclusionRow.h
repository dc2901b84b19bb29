#pragma once
// The front application's row of the status menu and what the live path shares with it: the
// row's title, check mark and notice for an application and its policy, the switch that
// excludes an application or corrects it again, and the applications in which live correction
// was skipped because the caret's position could not be verified.

#include <optional>
#include <set>
#include <string>

#include "KeyTapCore/AppPolicyBits.h"
#include "KeyTapCore/ProfileTable.h"

namespace morvelt::app {

struct ExclusionRow {
  ExclusionRow() = delete;

  // Applications in which live correction was skipped at an unverifiable caret. Kept for the
  // life of the process; nothing is stored.
  struct Content {
    std::string title;
    bool correcting = true;  // the row's check mark
    std::optional<std::string> notice;
    friend bool operator==(const Content&, const Content&) = default;
  };

  // "Correct in “<name>”"; not correcting when the policy excludes the application or limits it
  // to hints; the notice only for a corrected application without any profile whose caret was
  // unverifiable.
  [[nodiscard]] static Content content(const std::string& appName, keytap::AppPolicyBits policy, bool caretUnverified);
  // The status line of a live correction skipped at an unverifiable caret.
  [[nodiscard]] static std::string caretStatus(const std::string& appName);
  // Switches the application: an application locked to hints stays as it is; a corrected one
  // gets a user entry that excludes it (keeping its injection route); an excluded one loses the
  // user's entry, or gets one that corrects it when the exclusion was shipped. Whether the
  // application is corrected afterwards.
  static bool toggle(keytap::ProfileTable& table, const std::string& bundleID);
};

}  // namespace morvelt::app
