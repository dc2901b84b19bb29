// Feeding the live corrector a key that closes no word must not allocate: this binary counts
// every allocation made through the global operator new.

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "LayoutCore/EngineFixtures.h"
#include "LayoutCore/StreamCorrector.h"

namespace {
thread_local bool counting = false;
thread_local std::size_t allocations = 0;

void* allocate(std::size_t size) {
  if (counting) ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (counting) ++allocations;
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

using namespace morvelt::layout;
using namespace morvelt::layout::testing;

namespace {

// Allocations made while feeding the keys (none of which may close the word).
std::size_t allocationsWhileTyping(StreamCorrector& c, const std::vector<KeyStroke>& word, const LayoutTable& layout,
                                   const StreamContext& context) {
  allocations = 0;
  counting = true;
  bool committed = false;
  for (const KeyStroke& key : word) committed = c.typed(key, layout, context).has_value() || committed;
  counting = false;
  EXPECT_FALSE(committed);
  return allocations;
}

}  // namespace

std::string* volatile kept = nullptr;

TEST(StreamCorrectorAllocation, TheCounterSeesAllocations) {
  allocations = 0;
  counting = true;
  kept = new std::string(100, 'x');
  counting = false;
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
