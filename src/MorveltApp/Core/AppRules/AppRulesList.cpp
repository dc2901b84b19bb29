#include "MorveltApp/Core/AppRules/AppRulesList.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string_view>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "ClipCore/CaptureGate.h"
#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace morvelt::app {

using keytap::AppPolicyBits;
using keytap::AppRuleState;

namespace {

// The locale's order for names a person reads: case and width ignored, digit runs by value.
std::unique_ptr<icu::Collator> nameCollator() {
  UErrorCode status = U_ZERO_ERROR;
  // The POSIX locale's collation puts every capital before every small letter: use the root
  // order there.
  auto locale = icu::Locale::getDefault();
  if (std::string_view(locale.getName()) == "en_US_POSIX") locale = icu::Locale::getRoot();
  std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
  if (U_FAILURE(status) || !collator) return nullptr;
  collator->setStrength(icu::Collator::SECONDARY);
  collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
  return collator;
}

int compareNames(const icu::Collator* collator, const std::string& a, const std::string& b) {
  if (collator) {
    UErrorCode status = U_ZERO_ERROR;
    const auto result = collator->compare(icu::UnicodeString::fromUTF8(a), icu::UnicodeString::fromUTF8(b), status);
    if (U_SUCCESS(status)) return result == UCOL_LESS ? -1 : (result == UCOL_GREATER ? 1 : 0);
  }
  return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

void sortByName(std::vector<AppRuleRow>& rows) {
  const auto collator = nameCollator();
  std::stable_sort(rows.begin(), rows.end(), [&](const AppRuleRow& a, const AppRuleRow& b) {
    const int order = compareNames(collator.get(), a.name, b.name);
    if (order != 0) return order < 0;
    return a.bundleID < b.bundleID;
  });
}

}  // namespace

std::vector<AppRuleRow> AppRulesList::rows(const Inputs& in) {
  std::map<std::string, AppPolicyBits, std::less<>> shipped;
  for (const auto& profile : in.shipped) shipped[profile.bundleID] = profile.policy;

  std::vector<std::string> groupA;
  for (const auto& profile : in.profiles.overrides()) groupA.push_back(profile.bundleID);
  groupA.insert(groupA.end(), in.neverCapture.begin(), in.neverCapture.end());

  std::vector<std::string> groupB;
  std::vector<std::string> candidates;
  for (const auto& profile : in.shipped) candidates.push_back(profile.bundleID);
  candidates.insert(candidates.end(), in.defaultDeny.begin(), in.defaultDeny.end());
  for (const auto& id : candidates) {
    if (in.installed && in.installed(id)) groupB.push_back(id);
  }

  std::vector<std::string> groupC = in.added;
  groupC.insert(groupC.end(), in.recent.begin(), in.recent.end());

  // Applications taken, each by its desktop entry when it has one, else by the identifier.
  std::set<std::string, std::less<>> taken;
  const auto entryOf = [&](const std::string& id) -> std::optional<InstalledApplication> {
    return in.application ? in.application(id) : std::nullopt;
  };
  const auto makeRow = [&](const std::string& id) {
    AppRuleRow row;
    row.bundleID = id;
    auto name = in.name ? in.name(id) : std::nullopt;
    row.name = name ? *name : id;
    row.state = keytap::AppRules::state(in.profiles.policy(id));
    const auto found = shipped.find(id);
    const std::optional<AppPolicyBits> bits = found != shipped.end() ? std::optional<AppPolicyBits>(found->second)
                                                                     : std::nullopt;
    row.shippedOpinion = bits && !in.profiles.isOverridden(id) &&
                         bits->intersects(AppPolicyBits::hintOnly | AppPolicyBits::excluded);
    row.lockedToHints = keytap::AppRules::isLocked(bits);
    row.captureLocked = clip::namesApplication(in.defaultDeny, id);
    row.captures = !in.neverCapture.contains(id) && !row.captureLocked;
    row.verifiedSelection = bits && bits->contains(AppPolicyBits::verifiedSelection);
    return row;
  };
  const auto take = [&](const std::vector<std::string>& group, bool helpersToo) {
    std::vector<AppRuleRow> rows;
    for (const auto& id : group) {
      if (id.empty() || id == in.ownBundleID || taken.contains(id)) continue;
      const auto entry = entryOf(id);
      if (entry && (taken.contains(entry->id) || (!entry->listed && !helpersToo))) continue;
      taken.insert(id);
      if (entry) taken.insert(entry->id);
      rows.push_back(makeRow(id));
    }
    return rows;
  };

  auto rowsA = take(groupA, true);
  auto rowsB = take(groupB, false);
  auto rowsC = take(groupC, false);
  sortByName(rowsA);
  sortByName(rowsB);
  std::vector<AppRuleRow> rows = std::move(rowsA);
  rows.insert(rows.end(), rowsB.begin(), rowsB.end());
  rows.insert(rows.end(), rowsC.begin(), rowsC.end());
  return rows;
}

std::vector<std::string> AppRulesList::notes(const AppRuleRow& row) {
  std::vector<std::string> notes;
  if ((row.lockedToHints || row.shippedOpinion) && row.state == AppRuleState::hints) {
    notes.push_back(l10n::localized(textDomain, "built in: a replacement here can run as a command"));
  }
  if (row.verifiedSelection && row.state != AppRuleState::off) {
    notes.push_back(l10n::localized(textDomain, "built in: the word is selected and checked before it is replaced"));
  }
  if (row.shippedOpinion && row.state == AppRuleState::off) {
    notes.push_back(l10n::localized(textDomain, "built in: off in password managers"));
  }
  if (row.captureLocked) notes.push_back(l10n::localized(textDomain, "built in: never kept"));
  return notes;
}

}  // namespace morvelt::app
