// How fast a process's fields lately showed keys waited for: the mean of the recent samples but
// their slowest tenth, the default before any, each slow sample fading with its age.

#include <gtest/gtest.h>

#include "KeyTapCore/FieldPace.h"

namespace morvelt::keytap {
namespace {

constexpr std::uint64_t ms = 1'000'000;
constexpr std::uint64_t s = 1'000 * ms;
using Kind = FieldPace::Kind;

TEST(FieldPace, AProcessMeasuredNothingYetHasTheDefault) {
  FieldPace pace;
  pace.measured(1, Kind::key, 300 * ms, 10 * s);
  EXPECT_EQ(pace.expected(2, Kind::key, 10 * s), FieldPace::defaultKeyNS);
  EXPECT_EQ(pace.expected(1, Kind::read, 10 * s), FieldPace::defaultReadNS);
  EXPECT_EQ(pace.expected(1, Kind::key, 10 * s), 300 * ms);
}

TEST(FieldPace, AFewKeysHeldUpAmongManyMoveItLittleAFieldSlowThroughoutMovesIt) {
  struct Case {
    const char* name;
    int slow;  // of the window's keys, those that took 2 s; the rest 30 ms
    std::uint64_t expected;
  };
  const Case cases[] = {
      {"three held up", 3, 30 * ms},
      {"half", 12, (9 * 2 * s + 12 * 30 * ms) / 21},
      {"every one", 24, 2 * s},
  };
  for (const Case& c : cases) {
    FieldPace pace;
    for (int i = 0; i < static_cast<int>(FieldPace::window); ++i) {
      pace.measured(7, Kind::key, i < c.slow ? 2 * s : 30 * ms, 10 * s);
    }
    EXPECT_EQ(pace.expected(7, Kind::key, 10 * s), c.expected) << c.name;
  }
  // Of a few, the slowest goes uncounted: one stall in a first word.
  FieldPace few;
  for (const std::uint64_t took : {20 * ms, 40 * ms, 5 * s}) few.measured(7, Kind::key, took, 10 * s);
  EXPECT_EQ(few.expected(7, Kind::key, 10 * s), 30 * ms);
}

TEST(FieldPace, ASlowFieldsEstimateFadesWithTimeAndGoesOnceFastKeysFillTheWindow) {
  FieldPace pace;
  for (int i = 0; i < 10; ++i) pace.measured(3, Kind::key, 200 * ms, 10 * s);
  EXPECT_EQ(pace.expected(3, Kind::key, 10 * s), 200 * ms);
  // The excess over the default halves every half-life, measured or not.
  const std::uint64_t excess = 200 * ms - FieldPace::defaultKeyNS;
  EXPECT_EQ(pace.expected(3, Kind::key, 10 * s + FieldPace::halfLifeNS), FieldPace::defaultKeyNS + excess / 2);
  EXPECT_EQ(pace.expected(3, Kind::key, 10 * s + 2 * FieldPace::halfLifeNS), FieldPace::defaultKeyNS + excess / 4);
  // Fast keys at once push the slow ones out.
  for (std::size_t i = 0; i < FieldPace::window; ++i) pace.measured(3, Kind::key, 20 * ms, 11 * s);
  EXPECT_EQ(pace.expected(3, Kind::key, 11 * s), 20 * ms);
}

}  // namespace
}  // namespace morvelt::keytap
