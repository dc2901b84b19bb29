// The status menu's sections about the rules of correction: the front application's row and
// its exclusion switch, what keeps the program from working, the "Eagerness" and "Exceptions"
// submenus, and the rows that open the windows.

#include <algorithm>

#include "ClipRules/RulesModel.h"
#include "MorveltApp/Core/AppRules/AppIdentifier.h"
#include "MorveltApp/Core/Shell/AppDelegate.h"
#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace morvelt::app {
namespace {

using keytap::AppPolicyBits;

std::string localized(const char* english) { return l10n::localized(textDomain, english); }

// A remedy's lines as indented information rows.
void appendRemedy(std::vector<MenuRow>& rows, const std::string& remedy) {
  // With no newline left, find gives npos and min turns it into the length, so the last line needs
  // no newline of its own. Empty lines are dropped: "a\n\nb" has length 4 and gives "a" from 0 to
  // 1, nothing at 2, "b" from 3 to 4, then start is 5 and the loop ends.
  std::size_t start = 0;
  while (start <= remedy.size()) {
    const std::size_t end = std::min(remedy.find('\n', start), remedy.size());
    if (end > start) rows.push_back(MenuRow::info("    " + remedy.substr(start, end - start)));
    start = end + 1;
  }
}

}  // namespace

// MARK: The front application

std::vector<MenuRow> AppDelegate::exclusionSection() {
  // Each path below adds at least one row. statusRows counts on that: readinessSection, placed
  // right after, opens with a bare separator.
  std::vector<MenuRow> rows;
  const auto& front = tracker_.current;
  // A panel or the desktop's icons in front is no application either.
  if (!front || front->empty() || frontIsDesktop_) {
    rows.push_back(MenuRow::info(localized("No application to apply a rule to")));
    return rows;
  }
  const std::string& id = *front;
  const AppPolicyBits policy = profiles_.policy(id);
  const bool locked = profiles_.isLockedToHints(id);
  const auto content = ExclusionRow::content(appName(id), policy, caretNotices_.silent.contains(id));
  // A locked application gets an information row without a command, so toggleExclusion cannot be
  // reached from it.
  auto row = locked ? MenuRow::info(content.title)
                    : MenuRow::item(content.title, command(&AppDelegate::toggleExclusion));
  // The mark means that correction is on here, not that the application is excluded.
  row.checked = content.correcting;
  if (const auto icon = applicationIcon(id)) row.iconPNG = std::make_shared<const std::vector<std::uint8_t>>(*icon);
  rows.push_back(std::move(row));
  // Why an application is not corrected, unless the user switched it off.
  if (!content.correcting && (!profiles_.isOverridden(id) || locked)) {
    // An application with an override gets no reason, unless it is locked: its row cannot be
    // clicked, so the reason shows regardless. The excluded bit picks the first wording, any other
    // cause the second.
    rows.push_back(MenuRow::info(policy.contains(AppPolicyBits::excluded)
                                     ? localized("    (a password manager — off by default)")
                                     : localized("    (replacement does not work here — measured)")));
  }
  if (content.notice) rows.push_back(MenuRow::info(*content.notice));
  const auto overrides = profiles_.overrides();
  // Runs over all overrides, whichever application is in front; a count of zero adds no row.
  const auto excluded = std::count_if(overrides.begin(), overrides.end(), [](const keytap::AppProfile& p) {
    return p.policy.contains(AppPolicyBits::excluded);
  });
  if (excluded > 0) {
    rows.push_back(MenuRow::info(
        l10n::localizedFormat(textDomain, "applications excluded: %lld", {static_cast<long long>(excluded)})));
  }
  return rows;
}

// Asks the views at most once for each identifier, because the menu is rebuilt often. A missing
// icon is kept as a null pointer, so a failed lookup is remembered too and is not repeated on the
// next rebuild.
std::optional<std::vector<std::uint8_t>> AppDelegate::applicationIcon(const std::string& bundleID) {
  // Identifiers come from other programs' windows: only a safe one is looked up.
  if (!AppIdentifier::isSafe(bundleID)) return std::nullopt;
  auto found = icons_.find(bundleID);
  if (found == icons_.end()) {
    auto png = env_.views.applicationIcon(bundleID, 16);
    found = icons_.emplace(bundleID, png ? std::make_shared<const std::vector<std::uint8_t>>(std::move(*png)) : nullptr)
                .first;
  }
  if (!found->second) return std::nullopt;
  return *found->second;
}

void AppDelegate::toggleExclusion() {
  // The row carries no identifier: the command reads the front application when it runs, which may
  // be later than the rebuild, so the checks of exclusionSection are made again.
  const auto& front = tracker_.current;
  if (!front || front->empty() || frontIsDesktop_) return;
  // A copy, because front refers into tracker_ and the identifier is still needed after the
  // toggle.
  const std::string id = *front;
  const bool corrected = ExclusionRow::toggle(profiles_, id);
  lastResult_ = corrected ? l10n::localizedFormat(textDomain, "correcting in %@", {appName(id)})
                          : l10n::localizedFormat(textDomain, "not correcting in %@", {appName(id)});
  // A save that is refused says so in the status line.
  saveProfiles();
  refreshMenu();
  // refreshMenu refreshes this window only when the history starts or stops running, so a changed
  // policy has to be passed on here.
  if (appRules_ && appRules_->window() && appRules_->window()->isVisible()) appRules_->refreshIfChanged();
}

// MARK: Readiness

std::vector<Readiness::Blocker> AppDelegate::readinessBlockers() {
  Readiness::Facts facts;
  facts.keyboardListening = env_.permissions.listenEventGranted();
  facts.eventPosting = env_.permissions.postEventGranted();
  facts.accessibility = env_.permissions.accessibilityTrusted();
  facts.assistiveTechnologies = accessibilityState();
  facts.restartToShow = applicationsToRestart();
  // Two identifiers can share one display name; the name is listed once, at its first place.
  for (const auto& id : caretNotices_.switchedOff) {
    std::string name = appName(id);
    if (std::find(facts.startWithAccessibility.begin(), facts.startWithAccessibility.end(), name) ==
        facts.startWithAccessibility.end()) {
      facts.startWithAccessibility.push_back(std::move(name));
    }
  }
  facts.keyringLocked = waitsForKeyring();
  if (const auto* history = clipboardHistory()) {
    // A failure caused by a locked key is left out of clipboardFailure; the keyring has its own
    // fact, set just above.
    if (const auto state = history->state(); state.kind == ClipboardHistory::State::Case::failed &&
                                             history->keyTrouble() != ClipboardHistory::KeyTrouble::locked) {
      facts.clipboardFailure = state.reason;
    }
  }
  facts.loginItem = LoginItem::state(env_.loginItems);
  return Readiness::blockers(facts);
}

std::vector<MenuRow> AppDelegate::readinessSection() {
  const auto blockers = readinessBlockers();
  // Returning before the separator is added keeps a menu without blockers free of an empty
  // section.
  if (blockers.empty()) return {};
  std::vector<MenuRow> rows;
  rows.push_back(MenuRow::separator());
  for (const auto& blocker : blockers) {
    rows.push_back(MenuRow::info("⚠︎ " + blocker.title()));
    appendRemedy(rows, blocker.remedy());
  }
  return rows;
}

// MARK: Eagerness and exceptions

std::vector<MenuRow> AppDelegate::levelAndExceptionsMenus() {
  std::vector<MenuRow> rows;
  rows.push_back(levelRow());
  if (auto exceptions = exceptionsRow()) rows.push_back(std::move(*exceptions));
  return rows;
}

MenuRow AppDelegate::levelRow() {
  const std::string chord = chordFor(HotkeyID::correct).globalDisplay();
  std::vector<MenuRow> levels;
  for (const auto& level : layout::AggressivenessLevel::all()) {
    // The level is copied into the command, which runs long after the loop's reference is gone.
    auto row = MenuRow::item(describe(level, chord), [self = weak(), level] {
      if (auto app = self.lock()) app->adoptLevel(level);
    });
    row.checked = level == level_;
    levels.push_back(std::move(row));
  }
  return MenuRow::menu(localized("Eagerness"), std::move(levels));
}

std::string AppDelegate::describe(const layout::AggressivenessLevel& level, const std::string& chord) {
  const std::string title = level.title();
  // The order of the tests matters: a level without commit triggers reads "only on" the chord even
  // if it has no automatic margin either. Only a level with both reaches the rates below.
  if (level.commitTriggers.isEmpty()) return l10n::localizedFormat(textDomain, "%@ — only on %@", {title, chord});
  if (!level.autoApplyMargin) return l10n::localizedFormat(textDomain, "%@ — offers, %@ to accept", {title, chord});
  const double margin = level.policy.margin;
  // The rate follows policy.margin, compared exactly: 2.0 gives 10 days, 1.0 gives 1.2 words a
  // day, and anything else, such as 1.5, gives 3 days. A level with a new margin therefore takes
  // the last text unless a case is added.
  const std::string rate = margin == 2.0   ? localized("one word ruined every 10 days")
                           : margin == 1.0 ? localized("1.2 words ruined a day")
                                           : localized("one word ruined every 3 days");
  return title + " — " + rate;
}

void AppDelegate::adoptLevel(const layout::AggressivenessLevel& level) {
  // Choosing the level already in use writes no setting and rebuilds nothing.
  if (level == level_) return;
  level_ = level;
  settings().setLevel(level);
  rebuildCorrector();
  lastResult_ = l10n::localizedFormat(textDomain, "eagerness: %@", {level.title()});
  // Comes last: level refers to the copy held by the clicked row's command, which the new menu may
  // release. The rebuild also moves the check mark, since levelRow compares with level_.
  refreshMenu();
}

std::optional<MenuRow> AppDelegate::exceptionsRow() {
  const auto all = exceptions_->rows();
  // Without a front application this is empty, the same value that placeOf below reads as
  // "everywhere" in a rule's scope.
  const std::string here = tracker_.current.value_or(std::string());
  const auto menu = rules::RulesModel::menuRules(all, here, exceptionsShown);
  const auto groups = rules::RulesModel::penalties(all);
  if (menu.shown.empty() && groups.empty()) return std::nullopt;
  const auto placeOf = [this](const std::string& scope) {
    return scope.empty() ? localized("everywhere") : appName(scope);
  };
  std::vector<MenuRow> rows;
  for (const auto& rule : menu.shown) {
    // The command holds the rule's identifier, not its position, so it still names the right rule
    // if the list changes before the click.
    rows.push_back(MenuRow::item("«" + rule.word + "» — " + placeOf(rule.scope) + "  ✕",
                                 [self = weak(), id = rule.id, word = rule.word] {
                                   if (auto app = self.lock()) app->dropRule(id, word);
                                 }));
  }
  if (menu.more > 0) {
    rows.push_back(
        MenuRow::info(l10n::localizedFormat(textDomain, "…and %lld more", {static_cast<long long>(menu.more)})));
  }
  if (!groups.empty()) {
    rows.push_back(MenuRow::separator());
    rows.push_back(MenuRow::info(localized("Learned from your undos")));
    for (const auto& group : groups) {
      const std::string place = placeOf(group.scope);
      rows.push_back(MenuRow::item(
          l10n::localizedFormat(textDomain, "%@: %lld — forget", {place, static_cast<long long>(group.count)}),
          [self = weak(), scope = group.scope, place] {
            if (auto app = self.lock()) app->forgetPenalties(scope, place);
          }));
    }
  }
  rows.push_back(MenuRow::separator());
  rows.push_back(MenuRow::item(localized("Manage…"), command(&AppDelegate::showSettings)));
  // Counts the rules listed and those cut off by the limit: 8 shown and 3 more give "Exceptions
  // (11)". The learned groups are not part of the number.
  const auto total = static_cast<long long>(menu.shown.size()) + static_cast<long long>(menu.more);
  return MenuRow::menu(l10n::localizedFormat(textDomain, "Exceptions (%lld)", {total}), std::move(rows));
}

void AppDelegate::dropRule(const Uuid& id, const std::string& word) {
  // The rows are read anew at the click and the whole set is replaced by them less this one, so
  // rules added since the menu was built stay.
  exceptions_->reload(rules::RulesModel::removing(id, exceptions_->rows()));
  lastResult_ = l10n::localizedFormat(textDomain, "exception “%@” removed", {word});
  // A save that is refused says so in the status line, over the line above.
  saveRules();
  refreshMenu();
}

void AppDelegate::forgetPenalties(const std::string& scope, const std::string& place) {
  // Replaces the whole set as dropRule does, here without the penalties of one scope; an empty
  // scope is the one shown as "everywhere".
  exceptions_->reload(rules::RulesModel::clearingPenalties(scope, exceptions_->rows()));
  // Set before the save, so that a refused save can put its own message over it.
  lastResult_ = l10n::localizedFormat(textDomain, "forgot what was learned for %@", {place});
  saveRules();
  refreshMenu();
}

// MARK: Windows

std::vector<MenuRow> AppDelegate::windowRows() {
  // These rows depend on no state, so Settings can be reached even when exceptionsRow gives no
  // submenu and its "Manage…" row is absent.
  return {MenuRow::item(localized("App Rules…"), command(&AppDelegate::showAppRules)),
          MenuRow::item(localized("Settings…"), command(&AppDelegate::showSettings))};
}

}  // namespace morvelt::app
