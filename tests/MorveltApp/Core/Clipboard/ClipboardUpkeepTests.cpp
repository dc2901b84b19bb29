// The clipboard service's upkeep: retention, capture rules, source icons and the room the
// history takes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "MorveltApp/Core/Clipboard/ClipboardServiceFixture.h"

namespace morvelt::app::test {
namespace {

TEST_F(ClipboardServiceTest, ARetentionChangeSweepsAtOnceAndTheRowsFollow) {
  std::vector<std::string> items;
  seed([&](clip::ClipStore& store) {
    for (int i = 0; i < 6; ++i)
      items.push_back(store.insert(text("item " + std::to_string(i)), from(kEditor), kNow + i).id());
  });
  start();
  ASSERT_EQ(service->recent().size(), 6u);
  ASSERT_NE(logged().find("clipboard info clipboard.swept tombstoned=0 blobsDeleted=0 bytesReclaimed="),
            std::string::npos)
      << logged();

  clip::RetentionPolicy policy = ClipboardService::defaultRetention();
  policy.maxItems = 2;
  finish([&](auto done) { service->applyRetention(policy, done); });
  EXPECT_NE(logged().find("clipboard.swept tombstoned=4 "), std::string::npos) << logged();
  // The pass is followed by its event, which reloads the rows.
  ASSERT_TRUE(runUntil([&] { return service->recent().size() == 2; }));
  EXPECT_EQ(ids(service->recent()), (std::vector<std::string>{items[5], items[4]}));
}

// A pass whose later steps fail has still applied the new limits (each step commits on its own):
// the rows follow all the same, and the log says the pass failed.
TEST_F(ClipboardServiceTest, ARetentionChangeWhosePassFailsLaterStillReloadsTheRows) {
  seed([&](clip::ClipStore& store) {
    for (int i = 0; i < 6; ++i) store.insert(text("item " + std::to_string(i)), from(kEditor), kNow + i);
  });
  start();
  ASSERT_EQ(service->recent().size(), 6u);
  // The blob table goes: the caps apply, the recount of the blobs after them fails.
  sql("ALTER TABLE blob RENAME TO blob_gone;");
  clip::RetentionPolicy policy = ClipboardService::defaultRetention();
  policy.maxItems = 2;
  finish([&](auto done) { service->applyRetention(policy, done); });
  EXPECT_NE(logged().find("clipboard error clipboard.sweepFailed error="), std::string::npos) << logged();
  EXPECT_TRUE(runUntil([&] { return service->recent().size() == 2; })) << service->recent().size();
}

TEST_F(ClipboardServiceTest, TheSweeperTakesThePolicyOfTheSettingAtStart) {
  seed([&](clip::ClipStore& store) {
    for (int i = 0; i < 4; ++i) store.insert(text("item " + std::to_string(i)), from(kEditor), kNow + i);
  });
  service->retention = [] {
    clip::RetentionPolicy policy;
    policy.maxItems = 3;
    return policy;
  };
  start();
  ASSERT_TRUE(runUntil([&] { return service->recent().size() == 3; }));
}

TEST_F(ClipboardServiceTest, CaptureRulesReachTheMonitor) {
  // Without a running service the rule is not recorded.
  finish([&](auto done) { service->setCapture(false, *kEditor.bundleID, done); });
  start();
  EXPECT_TRUE(service->neverCapture().empty());

  finish([&](auto done) { service->setCapture(false, *kEditor.bundleID, done); });
  EXPECT_EQ(service->neverCapture(), std::set<std::string>{*kEditor.bundleID});
  board.declareText(kPlainText, "from the editor");
  ASSERT_TRUE(runUntil([&] { return service->lastEvent().has_value(); }));
  EXPECT_EQ(service->lastEvent(), "the application is on the block list (org.example.Editor)");
  EXPECT_TRUE(copied.empty());

  finish([&](auto done) { service->setCapture(true, *kEditor.bundleID, done); });
  EXPECT_TRUE(service->neverCapture().empty());
  copyText("from the editor, now allowed");

  // A rule the store refuses changes nothing and is logged.
  sql("CREATE TRIGGER refuse BEFORE INSERT ON app_rule BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  finish([&](auto done) { service->setCapture(false, "org.example.Other", done); });
  EXPECT_TRUE(service->neverCapture().empty());
  EXPECT_NE(logged().find("clipboard error clipboard.appRuleFailed error=sql"), std::string::npos) << logged();
}

TEST_F(ClipboardServiceTest, KeepsEachSourceIconOnceAndRedrawsOnlyOldOnes) {
  const std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', 1};
  icons.setIcon(*kEditor.bundleID, png);
  icons.setName(*kEditor.bundleID, "Text Editor");
  seed([&](clip::ClipStore& store) {
    store.insert(text("old"), from(kTerminal), kNow - 10);
    // The terminal's icon was stored 29 days ago: kept as it is.
    store.storeIcon({1}, *kTerminal.bundleID, kNow - 29 * kDayMS);
  });
  start();
  const std::string id = copyText("with an icon");
  ASSERT_EQ(service->recent().front().id, id);
  EXPECT_EQ(service->recent().front().sourceIcon, png);
  // The application's name comes from its desktop entry.
  EXPECT_EQ(service->recent().front().sourceAppName, "Text Editor");
  copyText("again from the editor");
  EXPECT_EQ(icons.requests(), std::vector<std::string>{*kEditor.bundleID});

  // 31 days later, a new service draws the terminal's icon again, once.
  service.reset();
  clock.setWallMilliseconds(kNow + 2 * kDayMS);
  service = makeService();
  start();
  ASSERT_TRUE(runUntil([&] { return icons.requests().size() == 2; }));
  EXPECT_EQ(icons.requests().back(), *kTerminal.bundleID);
  front.activate(kTerminal);
  copyText("from the terminal");
  EXPECT_EQ(icons.requests().size(), 2u);  // no icon: asked once, not again
}

// An icon the desktop did not draw in time (a busy machine) is asked for again with the next copy
// from its application; kept for the service's life as one without an icon, it was never stored.
TEST_F(ClipboardServiceTest, AnIconNotDrawnInTimeIsAskedForAgainWithTheNextCopy) {
  const std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', 2};
  icons.setIcon(*kEditor.bundleID, png);
  icons.setLate(*kEditor.bundleID);
  start();
  copyText("drawn too late");
  EXPECT_EQ(service->recent().front().sourceIcon, std::nullopt);
  copyText("drawn by now");
  EXPECT_EQ(service->recent().front().sourceIcon, png);
  EXPECT_EQ(icons.requests(), (std::vector<std::string>{*kEditor.bundleID, *kEditor.bundleID}));
}

TEST_F(ClipboardServiceTest, UsageCountsEveryLiveItemAndTheDatabaseFilesOnly) {
  seed([&](clip::ClipStore& store) {
    for (int i = 0; i < 20; ++i) store.insert(text("item " + std::to_string(i)), from(kEditor), kNow + i);
    const auto gone = store.insert(text("gone"), from(kEditor), kNow + 30).id();
    store.softDelete({gone}, kNow + 31);
    store.insert(image(7, 40'000), from(kEditor), kNow + 40);  // large: kept in a blob file
  });
  EXPECT_EQ(answer<std::optional<ClipboardService::Usage>>([&](auto reply) { service->usage(reply); }), std::nullopt);
  start();
  const auto usage = answer<std::optional<ClipboardService::Usage>>([&](auto reply) { service->usage(reply); });
  ASSERT_TRUE(usage);
  EXPECT_EQ(usage->items, 21);
  // The image's file is not counted.
  EXPECT_GT(clip::folderByteSize(folder() / "Blobs"), 40'000);
  EXPECT_EQ(usage->bytes, ClipboardService::databaseByteSize(folder()));
}

TEST(ClipboardUsage, DatabaseSizeCountsTheFilesThatExist) {
  morvelt::testing::TempHome home;
  const auto folder = home.root();
  std::ofstream(folder / "clip.db") << std::string(100, 'a');
  std::ofstream(folder / "clip.db-shm") << std::string(7, 'b');
  std::ofstream(folder / "other.db") << std::string(1000, 'c');
  EXPECT_EQ(ClipboardService::databaseByteSize(folder), 107);
  EXPECT_EQ(ClipboardService::databaseByteSize(folder / "missing"), 0);
}

}  // namespace
}  // namespace morvelt::app::test
