/*
 * Feeds key presses to a CaretExcursion and compares the arrow keys it offers for returning the
 * caret to its start. Plain arrows are undone step by step, while a selection of whatever length
 * is let go of with one arrow. Once the way back can't be known, it is empty.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Keyboard/CaretExcursion.h"
#include "Platform/Keyboard/KeyCodes.h"
#include "Platform/Keyboard/KeyEvents.h"

namespace morvelt {
namespace {

constexpr std::uint16_t L = keyboard::vkLeftArrow;
constexpr std::uint16_t R = keyboard::vkRightArrow;

struct Press {
  std::uint16_t key = 0;
  std::uint64_t flags = 0;
  bool text = false;
};

// The typing's keys, and the keys that put the caret back where it began after them.
TEST(CaretExcursion, TheWayBackUndoesTheArrowsAndLetsGoOfTheSelectionUntilTheTypingTypes) {
  constexpr std::uint64_t shift = EventFlags::shift;
  constexpr std::uint64_t word = EventFlags::shift | EventFlags::control;
  const struct {
    const char* what;
    std::vector<Press> keys;
    // For two plain Lefts and then two with Shift, the first Right drops the selection at its
    // right end, two steps from the start, and two more Rights cover those steps: three in all.
    std::vector<std::uint16_t> wayBack;
  } cases[] = {
      {"nothing typed", {}, {}},
      {"a word selected a character at a time", {{L, shift}, {L, shift}, {L, shift}}, {R}},
      {"a word and its space selected at once", {{L, word}}, {R}},
      {"the keys after the word stepped over, then the word selected", {{L}, {L}, {L, shift}, {L, shift}}, {R, R, R}},
      {"stepped over part of what was kept", {{L}, {L}}, {R, R}},
      {"a selection past the word narrowed from its start", {{L, word}, {R, shift}, {R, shift}}, {R}},
      {"the selection let go of, and the caret stepped back", {{L}, {L, shift}, {R}, {R}}, {}},
      {"the selection let go of, a step still to go", {{L}, {L}, {L, shift}, {R}, {R}}, {R}},
      {"a selection to the right of the caret", {{R, shift}, {R, shift}}, {L}},
      {"the word typed over", {{L, shift}, {0, 0, true}}, {}},
      {"a Backspace", {{L}, {0x33}}, {}},
      {"the selection let go of at its other end", {{L, shift}, {L}}, {}},
      {"a word jump without Shift", {{L, EventFlags::control}}, {}},
      {"typed, then arrows", {{0, 0, true}, {L}}, {}},
  };
  for (const auto& c : cases) {
    CaretExcursion excursion;
    for (const Press& p : c.keys) excursion.pressed(p.key, p.text, p.flags);
    EXPECT_EQ(excursion.wayBack(), c.wayBack) << c.what;
    // Beginning again forgets the earlier keys, so nothing is left to undo.
    excursion.begin();
    EXPECT_TRUE(excursion.wayBack().empty()) << c.what << ", then begun again";
  }
}

}  // namespace
}  // namespace morvelt
