#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "Platform/Linux/Desktop/HeldKeyRecord.h"

namespace morvelt::linux_desktop {
namespace {

using Keys = std::vector<std::uint8_t>;

// A keyboard's key state with the keys down.
std::array<std::uint8_t, 32> down(const Keys& keys) {
  std::array<std::uint8_t, 32> state{};
  for (const std::uint8_t k : keys) state[k / 8U] = static_cast<std::uint8_t>(state[k / 8U] | (1U << (k % 8U)));
  return state;
}

TEST(HeldKeyRecord, RecordsTheKeysWhileTheyAreDown) {
  HeldKeyRecord record;
  EXPECT_TRUE(record.pressed(50));  // Shift_L
  EXPECT_TRUE(record.pressed(38));
  EXPECT_FALSE(record.pressed(50)) << "already recorded: nothing to write";
  EXPECT_EQ(record.keys(), (Keys{38, 50}));
  EXPECT_TRUE(record.released(38));
  EXPECT_FALSE(record.released(38));
  EXPECT_FALSE(record.released(64)) << "a release of a key the program did not hold changes nothing";
  EXPECT_EQ(record.keys(), (Keys{50}));
  EXPECT_TRUE(record.released(50));
  EXPECT_TRUE(record.keys().empty());
}

TEST(HeldKeyRecord, OnlyTheKeysThePredecessorRecordedAreLetGo) {
  struct Row {
    const char* what;
    Keys downNow;
    Keys recorded;
    Keys letGo;
  };
  const Row rows[] = {
      {"another client's Shift", {50}, {}, {}},
      {"the predecessor's Shift beside another client's Control", {37, 50}, {50}, {50}},
      {"recorded, but let go of since", {}, {50, 38}, {}},
      {"a record that names a key twice", {255, 8}, {255, 8, 255}, {255, 8}},
  };
  for (const Row& row : rows) {
    const auto state = down(row.downNow);
    EXPECT_EQ(HeldKeyRecord::leftDown(state, row.recorded), row.letGo) << row.what;
  }
}

}  // namespace
}  // namespace morvelt::linux_desktop
