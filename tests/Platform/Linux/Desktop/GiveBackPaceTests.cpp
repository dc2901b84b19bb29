#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "Platform/Linux/Desktop/GiveBackPace.h"

namespace morvelt::linux_desktop {
namespace {

constexpr std::uint64_t kPause = 30'000'000;
constexpr std::uint64_t kAnswered = 5'000'000;

// The program typed «привіт » over «ghbdsn » after «ab »: its caret moves went down to 3 and back
// up to 10, and the field told of some of them late, after the keys held meanwhile began to go
// back. Only a move past 10 is the field's answer to one of those keys.
TEST(GiveBackPace, OnlyAMovePastTheProgramsTypingCountsAsTheFieldsAnswer) {
  struct Row {
    const char* what;
    std::optional<std::int64_t> typedTo;
    std::vector<std::int64_t> moves;
    bool answered;
  };
  const Row rows[] = {
      {"nothing moved yet", 10, {}, false},
      {"late moves of the selection and the typing", 10, {9, 5, 3, 4, 8, 10}, false},
      {"a letter given back", 10, {9, 10, 11}, true},
      {"a Backspace given back: a late move could go there too", 10, {9}, false},
      {"the typing not read back: no move tells", std::nullopt, {11, 12}, false},
  };
  for (const Row& row : rows) {
    GiveBackPace pace(kPause, kAnswered);
    pace.begin(row.typedTo);
    for (const std::int64_t offset : row.moves) pace.moved(offset);
    EXPECT_EQ(pace.answered(), row.answered) << row.what;
    EXPECT_EQ(pace.pauseAfter(true), row.answered ? kAnswered : kPause) << row.what;
    EXPECT_EQ(pace.pauseAfter(false), kPause) << row.what << ": a modifier's key, or one not shown";
    EXPECT_EQ(pace.firstPause(), row.typedTo ? kAnswered : 2 * kPause)
        << row.what << ": the first key goes soon only after typing read back whole";
  }
}

TEST(GiveBackPace, EachGiveBackIsAnsweredAnew) {
  GiveBackPace pace(kPause, kAnswered);
  pace.begin(10);
  pace.moved(11);
  ASSERT_TRUE(pace.answered());
  // The next word typed on and replaced: its caret went past 11, and its late moves are no answer.
  pace.begin(17);
  pace.moved(15);
  pace.moved(17);
  EXPECT_FALSE(pace.answered());
  EXPECT_EQ(pace.pauseAfter(true), kPause);
  pace.moved(18);
  EXPECT_TRUE(pace.answered());
}

}  // namespace
}  // namespace morvelt::linux_desktop
