/*
 * Checks how an update feed's text becomes one outcome on screen. The parser and version
 * comparison are driven directly with tables, and the coordinator is run between a fetcher that
 * only records requests and a view that only records outcomes. A check goes from the menu row or a
 * direct call to the fetcher, waits there until the test calls the stored completion, and ends in
 * the view. The fakes are declared before the coordinator in each test, so they outlive it.
 */
#include <gtest/gtest.h>

#include "MorveltApp/Core/UkrainianMessages.h"
#include "MorveltApp/Core/Updates/UpdateCoordinator.h"
#include "MorveltApp/Core/Updates/UpdateFeed.h"

namespace morvelt::app {
namespace {

// Parts compare as numbers, so 0.10.0 is newer than 0.9.2 although it sorts earlier as text.
// Missing parts count as zero (1.0 equals 1.0.0), a pre-release suffix ranks below the plain
// version, and text that is no version ranks below 0.0.1.
TEST(UpdateFeedTest, VersionsCompareNumberByNumber) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  for (const auto& c : std::vector<Case>{{"0.10.0", "0.9.2", 1},
                                         {"1.0", "1.0.0", 0},
                                         {"1.0.1", "1.0", 1},
                                         {"1.0.0-rc1", "1.0.0", -1},
                                         {"2", "10", -1},
                                         {"0.1.0", "0.1.0", 0},
                                         {"garbage", "0.0.1", -1}}) {
    const int got = UpdateFeed::compareVersions(c.a, c.b);
    // Reduces the result to its sign, so the comparison may return any magnitude: 7 gives 1 - 0 =
    // 1, and -3 gives 0 - 1 = -1.
    EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " vs " << c.b;
  }
}

TEST(UpdateFeedTest, OnlyAVersionAndAnHttpsPageAreAccepted) {
  const auto good = UpdateFeed::parse(R"({"version": "0.2.0", "page": "https://hollowmarsh.com/morvelt"})");
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(good.value(), (UpdateFeed::Release{"0.2.0", "https://hollowmarsh.com/morvelt"}));

  struct Case {
    const char* body;
    UpdateFeed::Failure failure;
  };
  // Valid JSON that is not an object counts as notJSON, and an absent page gives the same failure
  // as a refused one. In the address with an @, the text before it is user information and the
  // real host is evil.example.
  for (const auto& c : std::vector<Case>{
           {"not json", UpdateFeed::Failure::notJSON},
           {"[1]", UpdateFeed::Failure::notJSON},
           {R"({"page": "https://x.example"})", UpdateFeed::Failure::noVersion},
           {R"({"version": "new!", "page": "https://x.example"})", UpdateFeed::Failure::noVersion},
           {R"({"version": "0.2.0"})", UpdateFeed::Failure::unsafePage},
           {R"({"version": "0.2.0", "page": "http://x.example/"})", UpdateFeed::Failure::unsafePage},
           {R"({"version": "0.2.0", "page": "file:///etc/passwd"})", UpdateFeed::Failure::unsafePage},
           {R"({"version": "0.2.0", "page": "https://good.example@evil.example/"})", UpdateFeed::Failure::unsafePage},
           {R"({"version": "0.2.0", "page": "https://x.example/a b"})", UpdateFeed::Failure::unsafePage},
       }) {
    const auto parsed = UpdateFeed::parse(c.body);
    // Must stop here on an unexpected success, because error() is read next.
    ASSERT_FALSE(parsed.ok()) << c.body;
    EXPECT_EQ(parsed.error(), c.failure) << c.body;
  }
  EXPECT_TRUE(UpdateFeed::isUsableAddress("https://hollowmarsh.com/morvelt/feed.json"));
  EXPECT_FALSE(UpdateFeed::isUsableAddress("http://hollowmarsh.com/feed.json"));
  EXPECT_FALSE(UpdateFeed::isUsableAddress(""));
}

// Answers nothing by itself: the test plays the server by calling pending when it chooses. Only
// the latest completion is kept, while addresses keeps every request, so an unwanted second fetch
// shows in its size.
class ScriptedFetcher final : public UpdateFetcher {
 public:
  void fetch(const std::string& address, Completion done) override {
    addresses.push_back(address);
    pending = std::move(done);
  }
  std::vector<std::string> addresses;
  Completion pending;
};

class RecordingView final : public UpdateView {
 public:
  void showUpdateOutcome(const UpdateOutcome& outcome) override { shown.push_back(outcome); }
  std::vector<UpdateOutcome> shown;
};

TEST(UpdateCoordinatorTest, WithoutAFeedTheRowSaysUpdatesComeWithThePackages) {
  ScriptedFetcher fetcher;
  RecordingView view;
  UpdateCoordinator updates("", "0.1.0", fetcher, view);
  const MenuRow row = updates.menuRow();
  EXPECT_EQ(row.title, "Updates come with the system's packages");
  EXPECT_FALSE(row.enabled);
  // Without a feed a check still reports to the user, but no request leaves.
  updates.checkForUpdates();
  EXPECT_TRUE(fetcher.addresses.empty());
  ASSERT_EQ(view.shown.size(), 1u);
  EXPECT_EQ(view.shown[0].kind, UpdateOutcome::Case::noFeed);

  // An address that is not https counts as none.
  UpdateCoordinator plain("http://hollowmarsh.com/feed.json", "0.1.0", fetcher, view);
  EXPECT_FALSE(plain.hasFeed());

  // The same coordinator now gives a Ukrainian title, so the row's text has to be looked up at
  // each menuRow() call and not stored at construction.
  test::UkrainianMessages uk;
  ASSERT_TRUE(uk.ok());
  EXPECT_EQ(updates.menuRow().title, "Оновлення надходять разом із пакунками системи");
}

TEST(UpdateCoordinatorTest, ACheckComparesTheFeedsVersionAndShowsOneOutcome) {
  ScriptedFetcher fetcher;
  RecordingView view;
  UpdateCoordinator updates("https://hollowmarsh.com/feed.json", "0.1.0", fetcher, view);
  EXPECT_EQ(updates.menuRow().title, "Check for Updates…");
  // The row's action starts the same check as checkForUpdates(), so the direct call that follows
  // finds one already running and is ignored.
  updates.menuRow().action();
  updates.checkForUpdates();  // one check at a time
  ASSERT_EQ(fetcher.addresses.size(), 1u);
  EXPECT_EQ(fetcher.addresses[0], "https://hollowmarsh.com/feed.json");
  EXPECT_TRUE(updates.isChecking());
  // The answer is delivered inside this call, so the outcome and the cleared checking state can be
  // tested straight afterwards.
  fetcher.pending(std::string(R"({"version": "0.2.0", "page": "https://hollowmarsh.com/morvelt/0.2.0"})"));
  ASSERT_EQ(view.shown.size(), 1u);
  EXPECT_EQ(view.shown[0].kind, UpdateOutcome::Case::available);
  EXPECT_EQ(view.shown[0].page, "https://hollowmarsh.com/morvelt/0.2.0");
  EXPECT_EQ(view.shown[0].message(), "Morvelt 0.2.0 is available (you have 0.1.0)");
  EXPECT_FALSE(updates.isChecking());

  // The first argument is the installed version. An equal version in the feed is no update, even
  // with a usable page.
  EXPECT_EQ(UpdateCoordinator::judge("0.2.0", std::string(R"({"version": "0.2.0", "page": "https://x.example"})")).kind,
            UpdateOutcome::Case::upToDate);
  const auto unreachable = UpdateCoordinator::judge("0.1.0", fail(UpdateFetcher::Failure::unreachable));
  EXPECT_EQ(unreachable.message(), "The update check failed: the update server could not be reached");
  const auto unreadable = UpdateCoordinator::judge("0.1.0", std::string("<html>"));
  EXPECT_EQ(unreadable.message(), "The update check failed: the update server's answer could not be read");
}

TEST(UpdateCoordinatorTest, AnAnswerAfterTheCoordinatorWentIsDropped) {
  ScriptedFetcher fetcher;
  RecordingView view;
  {
    UpdateCoordinator updates("https://hollowmarsh.com/feed.json", "0.1.0", fetcher, view);
    updates.checkForUpdates();
  }
  // The completion outlives the coordinator inside the fetcher and must notice that its owner is
  // gone. The view is still alive, so an outcome delivered by mistake would be recorded.
  fetcher.pending(std::string(R"({"version": "0.2.0", "page": "https://x.example"})"));
  EXPECT_TRUE(view.shown.empty());
}

}  // namespace
}  // namespace morvelt::app
