/*
 * Appends numbers from a serial queue's own thread and reads them once the queue's scope has
 * closed, so both their order and their completeness are checked.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Platform/Base/SerialQueue.h"

TEST(SerialQueue, RunsWorkInOrderOnItsOwnThread) {
  std::vector<int> seen;
  {
    morvelt::SerialQueue queue("com.morvelt.test");
    for (int i = 0; i < 100; ++i) queue.async([&seen, i] { seen.push_back(i); });
    EXPECT_TRUE(queue.sync([&] { return queue.isCurrent(); }));
    EXPECT_FALSE(queue.isCurrent());
  }
  ASSERT_EQ(seen.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], i);
}
