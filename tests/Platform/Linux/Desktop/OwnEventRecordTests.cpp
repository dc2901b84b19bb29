/*
 * Exercises a record of posted events that a tap later claims by key, kind, time and optionally
 * device, getting back the data stored with the event. A claim takes the oldest match and uses it
 * up, and a miss returns an empty optional. The last test runs one posting thread against one
 * claiming thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "Platform/Linux/Desktop/OwnEventRecord.h"

using morvelt::linux_desktop::OwnEventRecord;
using Kind = OwnEventRecord::Kind;

TEST(OwnEventRecord, ClaimsEachPostedEventOnceOldestFirst) {
  OwnEventRecord record;
  const std::uint64_t t = 10'000'000'000;
  record.record(123, Kind::keyDown, 11, t);
  record.record(123, Kind::keyUp, 12, t + 1);
  record.record(123, Kind::keyDown, 13, t + 2);
  EXPECT_EQ(record.claim(123, Kind::keyDown, t + 5), 11);
  EXPECT_EQ(record.claim(123, Kind::keyDown, t + 5), 13);
  EXPECT_FALSE(record.claim(123, Kind::keyDown, t + 5).has_value()) << "each record is claimed once";
  EXPECT_FALSE(record.claim(124, Kind::keyUp, t + 5).has_value()) << "another key is someone else's";
  // Event 12 was recorded at t + 1. A claim 1'000'000'001 later misses, while the one below,
  // exactly 1'000'000'000 later, still succeeds, so the limit is inclusive and a missed claim
  // leaves the record in place.
  EXPECT_FALSE(record.claim(123, Kind::keyUp, t + 1 + 1'000'000'001).has_value()) << "too late to be ours";
  EXPECT_EQ(record.claim(123, Kind::keyUp, t + 1 + 1'000'000'000), 12);
}

TEST(OwnEventRecord, OnlyTheDeviceAKeyWentThroughClaimsIt) {
  // The same key from another keyboard at the same moment is someone else's.
  OwnEventRecord record;
  const std::uint64_t t = 10'000'000'000;
  record.record(40, Kind::keyDown, 7, t, 11);
  EXPECT_FALSE(record.claim(40, Kind::keyDown, t + 5, 5).has_value());
  EXPECT_EQ(record.claim(40, Kind::keyDown, t + 5, 11), 7);
}

TEST(OwnEventRecord, TheOldestGivesWayWhenFull) {
  OwnEventRecord record;
  for (std::size_t i = 0; i < OwnEventRecord::capacity + 10; ++i) {
    record.record(5, Kind::flagsChanged, static_cast<std::int64_t>(i), 1'000'000 + i);
  }
  // Ten more events than fit were recorded, so data 0 to 9 were pushed out and 10 is the oldest
  // left.
  EXPECT_EQ(record.claim(5, Kind::flagsChanged, 2'000'000), 10);
}

TEST(OwnEventRecord, APosterAndTheTapShareItWithoutLocks) {
  OwnEventRecord record;
  constexpr int posts = 20000;
  std::atomic<bool> done{false};
  std::set<std::int64_t> claimed;
  std::thread tap([&] {
    for (;;) {
      // Read before the claim on purpose: if it were read after a failed claim, an event posted in
      // between could be left behind when the loop ends.
      const bool finished = done.load();
      if (auto data = record.claim(7, Kind::keyDown, 5'000'000'000)) {
        EXPECT_TRUE(claimed.insert(*data).second) << "claimed twice: " << *data;
      } else if (finished) {
        break;
      }
    }
  });
  for (int i = 0; i < posts; ++i) {
    record.record(7, Kind::keyDown, i, 5'000'000'000);
    if (i % 64 == 0) std::this_thread::yield();
  }
  done = true;
  tap.join();
  // The number claimed is not checked, because a poster that gets ahead of the tap pushes out old
  // records. What was claimed must still be data that was really posted.
  for (std::int64_t data : claimed) {
    EXPECT_GE(data, 0);
    EXPECT_LT(data, posts);
  }
}
