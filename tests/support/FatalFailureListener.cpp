// Linked into every test program (cmake/Morvelt.cmake): a fatal failure or a skip inside a
// helper ends the whole test, not just the helper. A failed ASSERT (or GTEST_SKIP) returns only
// from the function it is written in, so a fixture's `startDesktop()` whose desktop did not start
// would leave `SetUp` or the test body to go on with what it never made (and crash on it). Here
// each such result, once recorded and printed, is thrown as GoogleTest's own
// `AssertionException`, which GoogleTest catches around `SetUp`, the body and `TearDown` and
// counts as already reported. Only on the thread that runs the tests, and never while another
// exception unwinds: elsewhere a failure stays as GoogleTest records it.

#include <gtest/gtest.h>

#include <exception>
#include <thread>

namespace morvelt::testing {
namespace {

class FatalFailureListener : public ::testing::EmptyTestEventListener {
 public:
  // Only inside a test: a failure of the whole program (a global set-up) has no test to end.
  void OnTestStart(const ::testing::TestInfo& /*test*/) override { inTest_ = true; }
  void OnTestEnd(const ::testing::TestInfo& /*test*/) override { inTest_ = false; }

  // Called with GoogleTest's own lock held: nothing here may ask GoogleTest anything.
  void OnTestPartResult(const ::testing::TestPartResult& result) override {
    if (!result.fatally_failed() && !result.skipped()) return;
    if (!inTest_ || std::this_thread::get_id() != testThread_ || std::uncaught_exceptions() > 0) return;
    throw ::testing::AssertionException(result);
  }

 private:
  // Static initialisation runs on the main thread, which runs the tests.
  std::thread::id testThread_ = std::this_thread::get_id();
  bool inTest_ = false;
};

// GoogleTest adds its result printer first (when its instance is made), so this listener comes
// after it and a failure is printed before it is thrown.
[[maybe_unused]] const bool installed = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FatalFailureListener());
  return true;
}();

}  // namespace
}  // namespace morvelt::testing
