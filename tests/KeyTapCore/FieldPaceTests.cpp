// How fast a process's fields lately showed keys waited for: a high percentile of the recent
// samples, the default before any, each slow sample fading with its age.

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
    bool slowEstimate;
  };
  const Case cases[] = {{"two held up", 2, false}, {"three", 3, true}, {"every one", 24, true}};
  for (const Case& c : cases) {
    FieldPace pace;
    for (int i = 0; i < static_cast<int>(FieldPace::window); ++i) {
      pace.measured(7, Kind::key, i < c.slow ? 2 * s : 30 * ms, 10 * s);
    }
    const std::uint64_t expected = pace.expected(7, Kind::key, 10 * s);
    EXPECT_EQ(expected >= 2 * s, c.slowEstimate) << c.name << " " << expected;
  }
}

TEST(FieldPace, ASlowFieldsEstimateFadesWithTimeAndGoesOnceFastKeysFillTheWindow) {
  FieldPace pace;
  for (int i = 0; i < 10; ++i) pace.measured(3, Kind::key, 200 * ms, 10 * s);
  EXPECT_EQ(pace.expected(3, Kind::key, 10 * s), 200 * ms);
  // The excess over the default halves every half-life, measured or not.
  EXPECT_EQ(pace.expected(3, Kind::key, 10 * s + FieldPace::halfLifeNS), FieldPace::defaultKeyNS + 80 * ms);
  EXPECT_EQ(pace.expected(3, Kind::key, 10 * s + 2 * FieldPace::halfLifeNS), FieldPace::defaultKeyNS + 40 * ms);
  // Fast keys at once push the slow ones out.
  for (std::size_t i = 0; i < FieldPace::window; ++i) pace.measured(3, Kind::key, 25 * ms, 11 * s);
  EXPECT_EQ(pace.expected(3, Kind::key, 11 * s), 25 * ms);
}

}  // namespace
}  // namespace morvelt::keytap
