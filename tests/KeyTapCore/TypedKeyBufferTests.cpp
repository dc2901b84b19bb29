#include <gtest/gtest.h>

#include "KeyTapCore/TypedKeyBuffer.h"

using namespace morvelt::keytap;

namespace {
TypedKey key(std::uint16_t code, std::uint64_t t) { return TypedKey{code, 40, 0, t}; }
}  // namespace

TEST(TypedKeyBuffer, AWordBeginsWithItsFirstKeyAndRestartsUnderANewGenerationOrSlot) {
  TypedKeyBuffer b;
  EXPECT_EQ(b.description(), "TypedKeyBuffer(0 keys, gen 0, source 0)");
  EXPECT_TRUE(b.push(key(5, 1), 7, 2));
  EXPECT_FALSE(b.push(key(4, 2), 7, 2));
  EXPECT_EQ(b.description(), "TypedKeyBuffer(2 keys, gen 7, source 2)");

  EXPECT_TRUE(b.push(key(11, 3), 8, 2)) << "another generation starts a new word";
  EXPECT_EQ(b.keys(), std::vector<TypedKey>{key(11, 3)});
  EXPECT_TRUE(b.push(key(12, 4), 8, 3)) << "another input source starts a new word";
  EXPECT_EQ(b.sourceSlot(), 3);
  EXPECT_EQ(b.generation(), 8u);
}

TEST(TypedKeyBuffer, HoldsSixtyFourKeysThenMarksTheWordOverflowed) {
  TypedKeyBuffer b;
  for (int i = 0; i < 64; ++i) b.push(key(static_cast<std::uint16_t>(i), 10), 1, 1);
  EXPECT_TRUE(b.isCorrectable());
  EXPECT_FALSE(b.push(key(99, 11), 1, 1));
  EXPECT_FALSE(b.push(key(98, 12), 1, 1));
  EXPECT_EQ(b.count(), 64);
  EXPECT_TRUE(b.overflowed());
  EXPECT_FALSE(b.isCorrectable());
  EXPECT_EQ(b.keys().back().keyCode, 63);
  EXPECT_NE(b.description().find(", overflowed"), std::string::npos);

  EXPECT_FALSE(b.pop().has_value());
  EXPECT_EQ(b.count(), 63);
  EXPECT_TRUE(b.overflowed()) << "pop keeps the overflow mark";

  EXPECT_TRUE(b.push(key(1, 13), 2, 1)) << "a new generation starts over even after an overflow";
  EXPECT_FALSE(b.overflowed());
  EXPECT_EQ(b.count(), 1);
}

TEST(TypedKeyBuffer, PopBeyondTheWordReportsIt) {
  TypedKeyBuffer b;
  EXPECT_EQ(b.pop(), InvalidationReason::deletedBeyondBuffer());
  b.push(key(1, 1), 3, 4);
  EXPECT_FALSE(b.pop().has_value());
  EXPECT_EQ(b.generation(), 3u) << "the stamps stay when the last key goes";
  EXPECT_EQ(b.pop(), InvalidationReason::deletedBeyondBuffer());
}

TEST(TypedKeyBuffer, ExpiresAfterEightSecondsOfIdleness) {
  const std::uint64_t t = 100'000'000'000;
  struct Row {
    std::uint64_t now;
    bool expires;
  };
  const Row rows[] = {{t + 8'000'000'000, false}, {t + 8'000'000'001, true}, {t - 1, true}, {t, false}};
  for (const Row& row : rows) {
    TypedKeyBuffer b;
    b.push(key(1, t - 5), 1, 1);
    b.push(key(2, t), 1, 1);
    const auto why = b.expireIfStale(row.now);
    EXPECT_EQ(why.has_value(), row.expires) << row.now;
    EXPECT_EQ(b.count(), row.expires ? 0 : 2) << row.now;
    if (why) {
      EXPECT_EQ(*why, InvalidationReason::idleExpiry());
    }
  }
  TypedKeyBuffer empty;
  EXPECT_FALSE(empty.expireIfStale(t).has_value());
  EXPECT_FALSE(empty.isFresh(t, std::chrono::seconds(1)));

  TypedKeyBuffer b;
  b.push(key(1, t), 1, 1);
  EXPECT_TRUE(b.isFresh(t + 1'000'000'000, std::chrono::seconds(1)));
  EXPECT_FALSE(b.isFresh(t + 1'000'000'001, std::chrono::seconds(1)));
  EXPECT_FALSE(b.isFresh(t - 1, std::chrono::seconds(1)));
}
