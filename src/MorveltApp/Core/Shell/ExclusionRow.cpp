#include "MorveltApp/Core/Shell/ExclusionRow.h"

#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace morvelt::app {

using keytap::AppPolicyBits;

ExclusionRow::Content ExclusionRow::content(const std::string& appName, AppPolicyBits policy, bool caretUnverified) {
  Content content;
  content.title = l10n::localizedFormat(textDomain, "Correct in “%@”", {appName});
  content.correcting = !policy.intersects(AppPolicyBits::excluded | AppPolicyBits::hintOnly);
  if (content.correcting && policy.contains(AppPolicyBits::unknownApp) && caretUnverified) {
    content.notice = l10n::localized(
        textDomain, "    (not correcting here while you type — it does not report where the cursor is)");
  }
  return content;
}

std::string ExclusionRow::caretStatus(const std::string& appName) {
  return l10n::localizedFormat(
      textDomain, "not correcting in “%@” while you type: it does not report where the cursor is", {appName});
}

bool ExclusionRow::toggle(keytap::ProfileTable& table, const std::string& bundleID) {
  if (table.isLockedToHints(bundleID)) return false;
  const AppPolicyBits policy = table.policy(bundleID);
  const AppPolicyBits route = policy & AppPolicyBits::injectionRoute;
  if (!policy.intersects(AppPolicyBits::excluded | AppPolicyBits::hintOnly)) {
    table.set(AppPolicyBits::excluded | route, bundleID);
    return false;
  }
  if (table.isOverridden(bundleID)) table.clearOverride(bundleID);
  // A user entry that excluded an application the shipped profile excludes too leaves it
  // excluded once removed: the entry then corrects it.
  const AppPolicyBits after = table.policy(bundleID);
  if (after.intersects(AppPolicyBits::excluded | AppPolicyBits::hintOnly)) {
    table.set(after & AppPolicyBits::injectionRoute, bundleID);
  }
  return true;
}

}  // namespace morvelt::app
