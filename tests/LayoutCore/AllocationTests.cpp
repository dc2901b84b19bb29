// Feeding the live corrector a key that closes no word must not allocate: this binary counts
// every allocation made through the global operator new.

#include <gtest/gtest.h>

#include "LayoutCore/EngineFixtures.h"
#include "LayoutCore/StreamCorrector.h"
#include "support/AllocationCounter.h"

using namespace morvelt::layout;
using namespace morvelt::layout::testing;

namespace {

// Allocations made while feeding the keys (none of which may close the word).
std::size_t allocationsWhileTyping(StreamCorrector& c, const std::vector<KeyStroke>& word, const LayoutTable& layout,
                                   const StreamContext& context) {
  bool committed = false;
  const morvelt::testing::ThreadAllocationScope scope;
  for (const KeyStroke& key : word) committed = c.typed(key, layout, context).has_value() || committed;
  const std::size_t allocations = scope.count();
  EXPECT_FALSE(committed);
  return allocations;
}

}  // namespace

std::string* volatile kept = nullptr;

TEST(StreamCorrectorAllocation, TheCounterSeesAllocations) {
  const morvelt::testing::ThreadAllocationScope scope;
  kept = new std::string(100, 'x');
  const std::size_t allocations = scope.count();
  delete kept;
  EXPECT_GE(allocations, 1u);
}

TEST(StreamCorrectorAllocation, KeysThatCloseNoWordAllocateNothing) {
  const std::string scope = "org.example.editor.with.a.long.bundle.identifier";
  const StreamContext context{scope, false, false, std::nullopt};
  StreamCorrector c(LayoutDetector(tinyModels(), AggressivenessLevel::balanced()), trio(),
                    AggressivenessLevel::balanced(), std::make_shared<ExceptionIndex>());
  const std::vector<KeyStroke> latin = keys("ghbdsn", us());
  const std::vector<KeyStroke> cyrillic = keys("привіт", ukrainian());

  EXPECT_EQ(allocationsWhileTyping(c, latin, us(), context), 0u) << "a fresh corrector";
  ASSERT_TRUE(c.typed({49, 0}, us(), context));  // the commit itself may allocate
  EXPECT_EQ(allocationsWhileTyping(c, cyrillic, ukrainian(), context), 0u) << "after a commit";
  EXPECT_EQ(allocationsWhileTyping(c, latin, us(), context), 0u) << "a layout change mid-word";
  c.invalidate(Invalidation::caretMoved);
  c.deletedBackward();
  EXPECT_EQ(allocationsWhileTyping(c, latin, us(), context), 0u) << "after an invalidation";

  StreamCorrector copy = c;
  EXPECT_EQ(allocationsWhileTyping(copy, latin, us(), context), 0u) << "a copied corrector";

  // Without triggers every key is collected; past the bound the word is dropped, still without allocating.
  StreamCorrector manual(LayoutDetector(tinyModels(), AggressivenessLevel::manual()), trio(),
                         AggressivenessLevel::manual());
  std::vector<KeyStroke> session;
  for (int i = 0; i < 50; ++i) {
    session.insert(session.end(), latin.begin(), latin.end());
    session.push_back({49, 0});
  }
  EXPECT_EQ(allocationsWhileTyping(manual, session, us(), {}), 0u) << "a long session without commits";
}
