/*
 * Checks that parsing is strict about a UUID's shape but not its letter case, and that random ones
 * are well formed and distinct.
 */
#include <gtest/gtest.h>

#include <set>

#include "Platform/Base/Uuid.h"

using morvelt::Uuid;

TEST(Uuid, ParsesEitherCaseAndWritesBoth) {
  const auto id = Uuid::parse("0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9");
  ASSERT_TRUE(id);
  EXPECT_EQ(id->uppercased(), "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9");
  EXPECT_EQ(id->lowercased(), "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9");
  EXPECT_EQ(Uuid::parse("0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9"), id);
  for (const char* bad : {"", "0a1b2c3d4e5f60718293a4b5c6d7e8f9", "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f",
                          "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8fg", "{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f}",
                          "0a1b2c3d_4e5f-6071-8293-a4b5c6d7e8f9"}) {
    EXPECT_FALSE(Uuid::parse(bad)) << bad;
  }
}

TEST(Uuid, RandomIdentifiersAreVersionFourAndDistinct) {
  std::set<Uuid> seen;
  for (int i = 0; i < 100; ++i) {
    const Uuid id = Uuid::random();
    // The version is the high half of byte 6.
    EXPECT_EQ(id.bytes[6] >> 4, 4);
    // The variant is the top two bits of byte 8, binary 10, so that byte lies between 0x80 and
    // 0xBF.
    EXPECT_EQ(id.bytes[8] >> 6, 2);
    EXPECT_EQ(Uuid::parse(id.lowercased()), id);
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 100u);
}
