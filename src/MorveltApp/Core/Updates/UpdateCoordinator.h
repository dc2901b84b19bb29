#pragma once
// The update check behind the status menu's "Check for Updates…" row: fetches the build's feed,
// compares its version with this program's and shows the outcome, with the release page's link
// when a newer version exists. Without a feed (the usual case for a distribution's package) the
// row says that updates come with the system's packages. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "MorveltApp/Core/Menu/MenuRow.h"
#include "MorveltApp/Core/Shell/UpdateChecker.h"
#include "MorveltApp/Core/Updates/UpdateFeed.h"
#include "Platform/Base/Result.h"

namespace morvelt::app {

// Fetches a feed over HTTPS; the Qt implementation uses Qt Network.
class UpdateFetcher {
 public:
  enum class Failure : std::uint8_t { unreachable, tooLarge, refused };
  using Completion = std::function<void(Result<std::string, Failure>)>;
  virtual ~UpdateFetcher() = default;
  // Fetches `address` and calls `done` once, on the main thread, with the body or the failure.
  virtual void fetch(const std::string& address, Completion done) = 0;
};

struct UpdateOutcome {
  enum class Case : std::uint8_t { noFeed, upToDate, available, failed };
  Case kind = Case::noFeed;
  std::string current;        // this program's version
  std::string newest;         // of upToDate (the feed's) and available
  std::string page;           // of available: the https page to open
  std::string failureReason;  // of failed: localised

  // The sentence shown for the outcome, localised.
  [[nodiscard]] std::string message() const;
  friend bool operator==(const UpdateOutcome&, const UpdateOutcome&) = default;
};

// Shows an outcome (a small window in the application).
class UpdateView {
 public:
  virtual ~UpdateView() = default;
  virtual void showUpdateOutcome(const UpdateOutcome& outcome) = 0;
};

class UpdateCoordinator final : public UpdateChecker {
 public:
  // `feed` is the build's feed address (UpdateFeed::address()); an unusable one counts as none.
  UpdateCoordinator(std::string feed, std::string currentVersion, UpdateFetcher& fetcher, UpdateView& view);

  [[nodiscard]] bool hasFeed() const noexcept { return !feed_.empty(); }
  [[nodiscard]] bool isChecking() const noexcept { return *checking_; }

  // "Check for Updates…" running checkForUpdates, or, without a feed, the greyed row
  // "Updates come with the system's packages".
  [[nodiscard]] MenuRow menuRow() override;

  // Checks run only when the user asks: nothing to schedule.
  void start() override {}
  // Starts a check (one at a time: a second request while one runs does nothing) and shows
  // its outcome when it ends.
  void checkForUpdates() override;

  // The outcome of a fetched body.
  [[nodiscard]] static UpdateOutcome judge(const std::string& currentVersion,
                                           const Result<std::string, UpdateFetcher::Failure>& fetched);

 private:
  std::string feed_;
  std::string current_;
  UpdateFetcher& fetcher_;
  UpdateView& view_;
  // Shared with the completion, which may come after the coordinator went.
  std::shared_ptr<bool> checking_ = std::make_shared<bool>(false);
};

}  // namespace morvelt::app
