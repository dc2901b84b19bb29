/*
 * Runs the retention sweeper against a real database and blob folder, alone and in a race with
 * captures. The fixture puts a thin wrapper around the blob store and gives the same wrapper to
 * the clip store and the sweeper, so a test can step in just before files are removed, whichever
 * of the two removes them. The tests compare the sweep's report with the rows, reference counts
 * and files left behind.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

#include "ClipCore/RetentionSweeper.h"
#include "ClipStoreFixture.h"

using namespace morvelt::clip;
using morvelt::Ok;
using morvelt::Result;
using namespace morvelt::testing;
namespace fs = std::filesystem;

namespace {

// Passes every call to the real blob store; runs a hook before the first unlink.
class HookedBlobs final : public BlobStoring {
 public:
  explicit HookedBlobs(std::shared_ptr<BlobStore> inner) : inner_(std::move(inner)) {}
  std::function<void()> beforeUnlink;

  Result<Bytes, BlobError> put(std::span<const std::uint8_t> data, std::string_view uti) override {
    return inner_->put(data, uti);
  }
  Result<Bytes, BlobError> get(std::span<const std::uint8_t> hash) override { return inner_->get(hash); }
  Result<Ok, BlobError> unlink(const std::vector<Bytes>& hashes) override {
    // The hook is taken out before it is called, so it runs once and later unlinks pass straight
    // through. It runs on the thread that is removing the files, before any file is gone.
    if (auto hook = std::exchange(beforeUnlink, nullptr)) hook();
    return inner_->unlink(hashes);
  }
  Result<std::set<Bytes>, BlobError> storedHashes() override { return inner_->storedHashes(); }
  void removeStaleTemporaries() override { inner_->removeStaleTemporaries(); }

 private:
  std::shared_ptr<BlobStore> inner_;
};

// A capture whose large representation is shared by every capture with the same fill, while
// the small marker (its first representation) keeps the items apart.
CapturedContent largeCapture(char fill, Bytes marker) {
  // Equal bytes give the same blob, so two captures with one fill share a single file. The large
  // data is representation 1, which the race tests read back.
  return CapturedContent(
      ClipKind::filePromise,
      {{"public.aaa", 0, std::move(marker)}, {"public.zzz", 0, Bytes(50'000, static_cast<std::uint8_t>(fill))}},
      std::nullopt);
}

class SweepTest : public ClipStoreTest {
 protected:
  void SetUp() override {
    ClipStoreTest::SetUp();
    hooked = std::make_shared<HookedBlobs>(blobStore);
    // Replaces the store made by the base fixture with one that works through the wrapper;
    // otherwise deletions made by the store would miss the hook.
    store = std::make_shared<ClipStore>(database, hooked, "device-1", "Test Mac", kT0);
    sweeper = std::make_unique<RetentionSweeper>(RetentionPolicy{}, store, hooked, folder / "Blobs");
  }
  std::shared_ptr<HookedBlobs> hooked;
  std::unique_ptr<RetentionSweeper> sweeper;
};

}  // namespace

TEST_F(SweepTest, EmptyHistory) {
  const auto report = sweeper->sweep(kT0);
  EXPECT_EQ(report.tombstoned, 0);
  EXPECT_EQ(report.purged, 0);
  EXPECT_EQ(report.blobsDeleted, 0);
  EXPECT_GE(report.durationMS, 0.0);
}

TEST_F(SweepTest, CapsPurgeAndPinnedSurvivors) {
  // At 400 days this item is far past the age limit of 90 days; only the pin keeps it.
  const auto pinned = insertText("pinned long ago", kT0 - 400 * kDay);
  store->setPinned(pinned, true, kT0 - 400 * kDay);
  insertText("one", kT0 - 3);
  insertText("two", kT0 - 2);
  const auto newest = insertText("three", kT0 - 1);
  // The second field allows one item. "three" fills that place, "one" and "two" are tombstoned,
  // and the pinned item neither counts against the cap nor falls to it.
  sweeper->policy = RetentionPolicy{90, 1, 524'288'000, 14, 30};
  const auto first = sweeper->sweep(kT0);
  EXPECT_EQ(first.tombstoned, 2);
  EXPECT_EQ(first.purged, 0);
  EXPECT_EQ(ids(store->recent(60)), (std::vector<std::string>{newest, pinned}));
  // Thirty days and a millisecond later the tombstones go for good.
  const auto later = sweeper->sweep(kT0 + 30 * kDay + 1);
  EXPECT_EQ(later.purged, 2);
  EXPECT_FALSE(store->item(pinned)->deleted);
}

TEST_F(SweepTest, SharedBlobGoesWithItsLastItem) {
  const auto a = store->insert(largeCapture('x', Bytes{1}), fromApp("org.example.paint"), kT0).id();
  const auto b = store->insert(largeCapture('x', Bytes{2}), fromApp("org.example.paint"), kT0 + 1).id();
  // Storing the same bytes again adds no second file; it is a way to learn their hash.
  const auto hash = *blobStore->put(Bytes(50'000, 'x'), "public.png");
  // The caps tombstone without releasing references; the recount in the sweep does.
  exec("UPDATE item SET deleted = 1, deleted_at = ? WHERE id = ?;", {kT0 + 2, a});
  const auto one = sweeper->sweep(kT0 + 3);
  // The recount drops from two references to one, and b still needs the file.
  EXPECT_EQ(one.blobsDeleted, 0);
  EXPECT_TRUE(fs::exists(blobStore->url(hash)));
  EXPECT_EQ(count("SELECT refcount FROM blob;"), 1);

  // This removes the last reference. After the next sweep the row and the file must both be gone,
  // while the Blobs folder itself stays.
  store->softDelete({b}, kT0 + 4);
  const auto two = sweeper->sweep(kT0 + 5);
  EXPECT_EQ(two.blobsDeleted, 1);
  EXPECT_FALSE(fs::exists(blobStore->url(hash)));
  EXPECT_EQ(count("SELECT count(*) FROM blob;"), 0);
  EXPECT_TRUE(fs::is_directory(folder / "Blobs"));
}

// Files that no row names (a capture that failed after its blob write, or a duplicate)
// are removed by the sweep, and what they took counts as reclaimed.
TEST_F(SweepTest, StrayBlobFilesAreRemoved) {
  const auto kept = store->insert(largeCapture('k', Bytes{1}), fromApp("org.example.paint"), kT0).id();
  const auto stray = *blobStore->put(Bytes(60'000, 's'), "public.png");
  // The leftover lies in the same folder as the stray blob. It is not counted in
  // strayFilesRemoved, but it has to go too, or the folder could not be removed.
  std::ofstream(blobStore->url(stray).parent_path() / ".tmp-leftover") << "partial";
  const auto report = sweeper->sweep(kT0 + 1);
  EXPECT_EQ(report.strayFilesRemoved, 1);
  EXPECT_FALSE(fs::exists(blobStore->url(stray)));
  EXPECT_FALSE(fs::exists(blobStore->url(stray).parent_path()));
  EXPECT_GT(report.bytesReclaimed, 60'000);
  EXPECT_EQ(store->payload(kept).size(), 2u);
}

TEST_F(SweepTest, WithoutBlobRootOnlyTheDatabaseIsMeasured) {
  RetentionSweeper noRoot(RetentionPolicy{}, store, hooked, std::nullopt);
  const auto stray = *blobStore->put(Bytes(80'000, 's'), "public.png");
  (void)stray;
  // The stray file is still found and removed through the blob store, but without the folder its
  // 80,000 bytes cannot be measured, so they are missing from the total.
  const auto report = noRoot.sweep(kT0);
  EXPECT_EQ(report.strayFilesRemoved, 1);
  EXPECT_LT(report.bytesReclaimed, 80'000);
}

// A capture of the same large content racing the clean-up must never end with a live item
// whose blob file is gone: captures wait while files are being removed.
TEST_F(SweepTest, CaptureRacingADeletionKeepsItsFile) {
  const auto doomed = store->insert(largeCapture('r', Bytes{1}), fromApp("org.example.paint"), kT0).id();
  // Declared outside the hook because the capture is still running when the hook returns, and its
  // thread writes to finished by reference.
  std::future<std::string> racer;
  std::atomic<bool> finished{false};
  hooked->beforeUnlink = [&] {
    racer = std::async(std::launch::async, [&] {
      auto id = store->insert(largeCapture('r', Bytes{2}), fromApp("org.example.paint"), kT0 + 2).id();
      finished = true;
      return id;
    });
    // Gives the capture time to finish if nothing holds it back. Waiting for its result here would
    // hang: the capture waits for the removal, and the removal waits for this hook.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(finished.load()) << "a capture ran while blob files were being removed";
  };
  // The deletion itself removes the file of its last reference, so the hook fires here without any
  // sweep.
  store->softDelete({doomed}, kT0 + 1);
  // By now the removal is over and the capture can go on. It has to write the file anew and not
  // count on the one just removed.
  const auto survivor = racer.get();
  const auto reps = store->payload(survivor);
  ASSERT_EQ(reps.size(), 2u);
  EXPECT_EQ(reps[1].data, Bytes(50'000, 'r'));
}

TEST_F(SweepTest, CaptureRacingASweepKeepsItsFile) {
  const auto doomed = store->insert(largeCapture('q', Bytes{1}), fromApp("org.example.paint"), kT0).id();
  // The tombstone is made by SQL because softDelete would remove the file at once and leave the
  // sweep nothing to do. Deleting the representation rows as well leaves the blob with no
  // references for the recount.
  exec("UPDATE item SET deleted = 1, deleted_at = ? WHERE id = ?;", {kT0 + 1, doomed});
  exec("DELETE FROM representation WHERE item_id = ?;", {doomed});
  std::future<std::string> racer;
  hooked->beforeUnlink = [&] {
    racer = std::async(std::launch::async, [&] {
      return store->insert(largeCapture('q', Bytes{2}), fromApp("org.example.paint"), kT0 + 2).id();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  };
  const auto report = sweeper->sweep(kT0 + 3);
  // The old blob really was deleted, so the data read back next comes from the file that the
  // racing capture wrote.
  EXPECT_EQ(report.blobsDeleted, 1);
  const auto survivor = racer.get();
  EXPECT_EQ(store->payload(survivor).at(1).data, Bytes(50'000, 'q'));
  // One row with one reference: the new capture's blob must not inherit a count from the deleted
  // one.
  EXPECT_EQ(count("SELECT refcount FROM blob;"), 1);
}
