// The product's main road on a real X11 desktop: a word typed in the wrong layout in another
// application's line edit is replaced by the live tap, the live session and the text applier,
// wired as the application wires them (a small harness stands in for the application).

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "KeyTapCore/CaretProbe.h"
#include "KeyTapCore/TextApplier.h"
#include "LiveTapHarness.h"
#include "MorveltZyn/ZynLiveTap.h"
#include "Platform/Linux/Desktop/LinuxDesktop.h"
#include "support/Eventually.h"
#include "support/Process.h"
#include "support/TestDesktop.h"
#include "support/TestWindowProcess.h"
#include "support/TypingTrial.h"

namespace morvelt::zyn {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
using testing::TestDesktop;
using testing::TestDesktopOptions;
using testing::TestWindowProcess;

class LiveTapEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    auto options = TestDesktopOptions::threeLanguageKeyboard();
    options.windowManager = true;
    options.accessibility = true;
    options.exportEnvironment = true;
    auto started = TestDesktop::start(options);
    ASSERT_TRUE(started) << started.error();
    desktop_ = std::move(started.value());
  }

  void startHarness(keytap::AppPolicyBits policy = keytap::AppPolicyBits::autoApply) {
    harness_ = std::make_unique<LiveTapHarness>(policy);
    auto status = harness_->start();
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(status.value(), "live correction: on");
  }

  // Types on a keyboard of the user's, into the window that has the focus.
  bool type(const std::string& text) {
    if (!keyboard_) keyboard_ = std::make_unique<testing::UserKeyboard>(desktop_->display());
    return keyboard_->type(text, 30ms);
  }

  void TearDown() override { keyboard_.reset(); }

  std::unique_ptr<TestDesktop> desktop_;
  std::unique_ptr<LiveTapHarness> harness_;
  std::unique_ptr<testing::UserKeyboard> keyboard_;
};

TEST_F(LiveTapEndToEnd, AWordTypedInTheWrongLayoutIsReplacedAndAnEnglishOneStays) {
  auto window = TestWindowProcess::start(desktop_->environment(), {"plain"});
  ASSERT_TRUE(window) << window.error();
  startHarness();
  // Healthy, and the start-up probe came back through the tap within 2 seconds.
  ASSERT_TRUE(eventually([&] { return harness_->tap().selfTestResult().has_value(); }, 2s));
  EXPECT_TRUE(harness_->tap().selfTestResult()->passed);
  ASSERT_TRUE(eventually([&] { return harness_->frontPID() == window.value()->pid(); }));

  ASSERT_TRUE(type("ghbdsn "));
  EXPECT_TRUE(window.value()->waitForText("plain", "привіт ", 10s)) << window.value()->text("plain");
  ASSERT_TRUE(eventually([&] { return harness_->injections().size() == 1; }));
  const auto injection = harness_->injections()[0];
  EXPECT_EQ(injection.typed, "ghbdsn ");
  EXPECT_EQ(injection.replacement, "привіт ");
  // The caret probe read the typed word back before the caret through AT-SPI.
  EXPECT_EQ(injection.confidence, "high");
  ASSERT_TRUE(injection.outcome);
  EXPECT_TRUE(injection.outcome->applied) << injection.outcome->describe();

  ASSERT_TRUE(type("hello "));
  ASSERT_TRUE(eventually([&] { return harness_->leftWords().size() == 1; }));
  EXPECT_EQ(harness_->leftWords()[0], "hello");
  window.value()->poll(200ms);
  EXPECT_EQ(window.value()->text("plain"), "привіт hello ");
  EXPECT_EQ(harness_->injections().size(), 1u);
  // The program's own keys neither started words nor counted as typing.
  EXPECT_EQ(harness_->userKeyDowns(), 13u);
}

TEST_F(LiveTapEndToEnd, TheVerifiedRouteReadsTheSelectionBackBeforeTyping) {
  auto window = TestWindowProcess::start(desktop_->environment(), {"plain"});
  ASSERT_TRUE(window) << window.error();
  startHarness(keytap::AppPolicyBits{keytap::AppPolicyBits::autoApply, keytap::AppPolicyBits::verifiedSelection});
  ASSERT_TRUE(eventually([&] { return harness_->frontPID() == window.value()->pid(); }));

  ASSERT_TRUE(type("ghbdsn "));
  EXPECT_TRUE(window.value()->waitForText("plain", "привіт ", 10s)) << window.value()->text("plain");
  ASSERT_TRUE(eventually([&] { return harness_->injections().size() == 1; }));
  const auto injection = harness_->injections()[0];
  ASSERT_TRUE(injection.outcome);
  // Shift, seven Left presses and Shift up, then the text and its key-up.
  EXPECT_EQ(*injection.outcome, keytap::ApplyOutcome::appliedWith(18)) << injection.outcome->describe();
  ASSERT_TRUE(injection.selectionWait);
  EXPECT_EQ(injection.selectionWait->kind, keytap::SelectionWait::Outcome::Kind::matched)
      << injection.selectionWait->describe();
}

TEST_F(LiveTapEndToEnd, NothingIsReadOrPostedInAPasswordField) {
  auto window = TestWindowProcess::start(desktop_->environment(), {"secret=password"});
  ASSERT_TRUE(window) << window.error();
  startHarness();
  ASSERT_TRUE(eventually([&] { return harness_->secureInputNow(); }));

  ASSERT_EQ(desktop_->xdotool({"type", "--delay", "30", "ghbdsn "}).exitStatus, 0);
  ASSERT_TRUE(window.value()->waitForText("secret", "ghbdsn ", 10s));
  // The password field is told once, as the typing there begins: nothing of its rhythm.
  ASSERT_TRUE(eventually([&] { return harness_->invalidations() >= 1; }));
  window.value()->poll(300ms);
  EXPECT_EQ(harness_->invalidations(), 1u);
  EXPECT_EQ(window.value()->text("secret"), "ghbdsn ");
  EXPECT_TRUE(harness_->injections().empty());
  EXPECT_TRUE(harness_->leftWords().empty());
  EXPECT_EQ(harness_->applierPosts(), 0u);
}

}  // namespace
}  // namespace morvelt::zyn
