/*
 * Checks the three pure parts of the retention policy: clamping against a ceiling, working out the
 * cutoff time and converting to and from JSON. The brace lists fill the fields in the order age in
 * days, items, bytes, image age in days, tombstone days, which the JSON test confirms by name.
 */
#include <gtest/gtest.h>

#include <limits>

#include <nlohmann/json.hpp>

#include "ClipCore/RetentionPolicy.h"

using namespace morvelt::clip;

TEST(RetentionPolicy, ClampedFloorsThenCeilings) {
  // The default policy serves as the ceiling; the second case shows its first four values.
  const RetentionPolicy ceiling;
  struct Case {
    RetentionPolicy in;
    RetentionPolicy out;
  };
  // The floors are 1 day, 1 item, 1,000,000 bytes and 1 image day, and they also catch zero and
  // negative input. The last field is always taken from the ceiling, so 1, 999 and 0 all become
  // 30.
  const std::vector<Case> cases{
      {{0, 0, 0, 0, 30}, {1, 1, 1'000'000, 1, 30}},
      {{365, 100'000, 1'000'000'000, 60, 30}, {90, 5000, 524'288'000, 14, 30}},
      {{10, 10, 2'000'000, 2, 1}, {10, 10, 2'000'000, 2, 30}},  // own tombstone time never used
      {{10, 10, 2'000'000, 2, 999}, {10, 10, 2'000'000, 2, 30}},
      {{-5, -5, -5, -5, 0}, {1, 1, 1'000'000, 1, 30}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.in.clamped(ceiling), c.out) << c.in;
  // A ceiling below a floor wins.
  const RetentionPolicy low{0, 0, 500, 0, 7};
  // The floor lifts 5 bytes to 1,000,000 and the ceiling then cuts that to 500. In the opposite
  // order the result would be 1,000,000.
  EXPECT_EQ((RetentionPolicy{5, 5, 5, 5, 5}.clamped(low)), (RetentionPolicy{0, 0, 500, 0, 7}));
}

TEST(RetentionPolicy, CutoffHoldsAtTheEndsOfTheRange) {
  constexpr auto lowest = std::numeric_limits<std::int64_t>::min();
  constexpr auto highest = std::numeric_limits<std::int64_t>::max();
  struct Case {
    std::int64_t at;
    std::int64_t days;
    std::int64_t cutoff;
  };
  // Days are multiplied by 86,400,000 milliseconds, and either that product or the subtraction can
  // overflow. The result then stops at the end of the range on the side where the true value lies;
  // wrapping round would turn "nothing" into "everything".
  const std::vector<Case> cases{
      {1'000'000'000'000, 2, 1'000'000'000'000 - 2 * 86'400'000},
      {5, 0, 5},
      {1'000, highest / 1000, lowest},  // nothing is that old
      {-highest, 200'000'000, lowest},  // the subtraction leaves the range
      {1'000, lowest / 1000, highest},  // everything is older
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RetentionPolicy::cutoff(c.at, c.days), c.cutoff) << c.at << " - " << c.days << " days";
  }
}

TEST(RetentionPolicy, JsonNeedsAllFiveIntegers) {
  const RetentionPolicy p{30, 200, 5'000'000, 7, 30};
  const nlohmann::json j = p;
  // The library's default object sorts its keys, so the text is the same whatever order the fields
  // are written in.
  EXPECT_EQ(j.dump(),
            R"({"maxAgeDays":30,"maxBytes":5000000,"maxImageAgeDays":7,"maxItems":200,"tombstoneTTLDays":30})");
  EXPECT_EQ(j.get<RetentionPolicy>(), p);
  auto withExtra = j;
  withExtra["other"] = true;
  EXPECT_EQ(withExtra.get<RetentionPolicy>(), p);
  for (const char* key : {"maxAgeDays", "maxItems", "maxBytes", "maxImageAgeDays", "tombstoneTTLDays"}) {
    auto missing = j;
    missing.erase(key);
    EXPECT_THROW((void)missing.get<RetentionPolicy>(), nlohmann::json::exception) << key;
    auto wrongType = j;
    wrongType[key] = "30";
    EXPECT_THROW((void)wrongType.get<RetentionPolicy>(), nlohmann::json::exception) << key;
  }
  auto whole = j;
  // A float is accepted only when it is whole. The library's own conversion would silently cut
  // 200.5 to 200.
  whole["maxItems"] = 200.0;
  EXPECT_EQ(whole.get<RetentionPolicy>(), p);
  whole["maxItems"] = 200.5;
  EXPECT_THROW((void)whole.get<RetentionPolicy>(), nlohmann::json::exception);
  EXPECT_THROW((void)nlohmann::json::array().get<RetentionPolicy>(), nlohmann::json::exception);
}
