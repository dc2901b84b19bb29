/*
 * Takes a user's request for an update check through the fetcher to `judge`, which turns the
 * answer or failure into one `UpdateOutcome` for the view. Without a feed the same view is told at
 * once and nothing is fetched. `checking_` serves twice: its value marks a running check, and its
 * lifetime tells a late completion whether the coordinator still exists.
 */
#include "MorveltApp/Core/Updates/UpdateCoordinator.h"

#include <utility>

#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace morvelt::app {

std::string UpdateOutcome::message() const {
  switch (kind) {
    case Case::noFeed: return l10n::localized(textDomain, "Updates come with the system's packages");
    case Case::upToDate: return l10n::localizedFormat(textDomain, "Morvelt %@ is the newest version", {current});
    case Case::available:
      return l10n::localizedFormat(textDomain, "Morvelt %@ is available (you have %@)", {newest, current});
    case Case::failed: return l10n::localizedFormat(textDomain, "The update check failed: %@", {failureReason});
  }
  return {};
}

// An unusable address is stored as an empty string, so `hasFeed` is the one test the other methods
// need.
UpdateCoordinator::UpdateCoordinator(std::string feed, std::string currentVersion, UpdateFetcher& fetcher,
                                     UpdateView& view)
    : feed_(UpdateFeed::isUsableAddress(feed) ? std::move(feed) : std::string()),
      current_(std::move(currentVersion)),
      fetcher_(fetcher),
      view_(view) {}

MenuRow UpdateCoordinator::menuRow() {
  if (!hasFeed()) return MenuRow::info(l10n::localized(textDomain, "Updates come with the system's packages"));
  // The row's action holds a bare `this`, so the row must not be triggered after the coordinator
  // is gone.
  return MenuRow::item(l10n::localized(textDomain, "Check for Updates…"), [this] { checkForUpdates(); });
}

void UpdateCoordinator::checkForUpdates() {
  if (!hasFeed()) {
    UpdateOutcome outcome;
    outcome.current = current_;
    view_.showUpdateOutcome(outcome);
    return;
  }
  if (*checking_) return;
  *checking_ = true;
  // The completion holds the flag weakly: a strong copy would keep it alive and hide that the
  // coordinator was destroyed. Nothing may touch `this` before the lock succeeds.
  std::weak_ptr<bool> alive = checking_;
  fetcher_.fetch(feed_, [this, alive, current = current_](Result<std::string, UpdateFetcher::Failure> fetched) {
    const auto checking = alive.lock();
    if (!checking) return;
    *checking = false;
    // The flag is cleared before the view is called, so a new check requested from inside the view
    // is not ignored.
    view_.showUpdateOutcome(judge(current, fetched));
  });
}

UpdateOutcome UpdateCoordinator::judge(const std::string& currentVersion,
                                       const Result<std::string, UpdateFetcher::Failure>& fetched) {
  UpdateOutcome outcome;
  outcome.current = currentVersion;
  // Failure is the starting value, so the early returns below need only add their reason.
  outcome.kind = UpdateOutcome::Case::failed;
  if (!fetched.ok()) {
    outcome.failureReason = fetched.error() == UpdateFetcher::Failure::tooLarge
                                ? l10n::localized(textDomain, "the update server's answer is too large")
                                : l10n::localized(textDomain, "the update server could not be reached");
    return outcome;
  }
  const auto release = UpdateFeed::parse(fetched.value());
  if (!release.ok()) {
    outcome.failureReason = l10n::localized(textDomain, "the update server's answer could not be read");
    return outcome;
  }
  outcome.newest = release.value().version;
  // A feed version equal to or older than this one counts as up to date, and `page` then stays
  // empty.
  if (UpdateFeed::compareVersions(release.value().version, currentVersion) > 0) {
    outcome.kind = UpdateOutcome::Case::available;
    outcome.page = release.value().page;
  } else {
    outcome.kind = UpdateOutcome::Case::upToDate;
  }
  return outcome;
}

}  // namespace morvelt::app
