#include "Platform/Base/BackgroundProbe.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "support/Eventually.h"

namespace morvelt {
namespace {

using namespace std::chrono_literals;

// Readings after the first wait until the test lets them answer.
struct SlowSource {
  std::mutex mutex;
  std::condition_variable wake;
  int started = 0;
  int released = 1;
  int answer = 1;

  int read() {
    std::unique_lock lock(mutex);
    const int n = ++started;
    wake.wait(lock, [&] { return released >= n; });
    return answer;
  }
  void release(int upTo, int nextAnswer) {
    {
      std::lock_guard lock(mutex);
      released = upTo;
      answer = nextAnswer;
    }
    wake.notify_all();
  }
  int readings() {
    std::lock_guard lock(mutex);
    return started;
  }
};

// The first answer is read as the probe is made; after that a reading that does not answer
// holds no caller, one reading runs at a time, a stale answer starts a new one, and an answer
// set meanwhile is not replaced by a reading begun before it.
TEST(BackgroundProbe, ASlowReadingHoldsNoCallerAndOneRunsAtATime) {
  SlowSource source;
  {
    BackgroundProbe<int> probe(
        "com.morvelt.test.probe", [&] { return source.read(); }, 1h);
    EXPECT_EQ(probe.value(), 1);
    EXPECT_EQ(source.readings(), 1);  // fresh: nothing read again

    probe.refresh();
    ASSERT_TRUE(testing::eventually([&] { return source.readings() == 2; }));
    probe.refresh();  // one at a time
    EXPECT_EQ(probe.value(), 1);
    EXPECT_EQ(source.readings(), 2);

    probe.set(3);
    source.release(2, 2);
    // The next reading starts only once the one before has ended.
    ASSERT_TRUE(testing::eventually([&] {
      probe.refresh();
      return source.readings() == 3;
    }));
    EXPECT_EQ(probe.value(), 3);
    source.release(3, 4);
    EXPECT_TRUE(testing::eventually([&] { return probe.value() == 4; }));
  }
  {
    // Kept for no time at all: every answer is stale, and asking starts the next reading.
    source.release(1'000, 4);
    BackgroundProbe<int> stale(
        "com.morvelt.test.stale", [&] { return source.read(); }, 0ns);
    const int before = source.readings();
    EXPECT_EQ(stale.value(), 4);
    EXPECT_TRUE(testing::eventually([&] { return source.readings() > before; }));
    source.release(1'000, 5);
    EXPECT_TRUE(testing::eventually([&] { return stale.value() == 5; }));
  }
}

}  // namespace
}  // namespace morvelt
