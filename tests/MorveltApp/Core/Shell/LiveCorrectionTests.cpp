// Starting the live tap when its conditions hold, what it is handed, and what the log keeps of
// it.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "MorveltApp/Core/Log/DiagnosticLog.h"
#include "ShellDesktop.h"

namespace morvelt::app::shelltest {
namespace {

// Each case gets a fresh desktop, so no consent or log line carries over. The first case has the
// module off and no consent stored either, yet the module is the reason given, which pins that the
// module is checked before consent. The last three cases store the opt-in to get past that step.
TEST(LiveCorrection, TheLadderStopsAtTheFirstConditionThatFails) {
  struct Case {
    const char* name;
    std::function<void(ShellDesktop&, FakeLiveTap&)> setUp;
    std::optional<std::string> line;
    const char* logged;
    int starts;
  };
  const Case cases[] = {
      {"the layout module is off", [](ShellDesktop& d, FakeLiveTap&) { d.settings->set("2", Settings::Key::modules); },
       "live correction: the layout module is off", "tap.refused reason=layoutModuleOff", 0},
      {"no consent", {}, "live correction is off — turn it on in the menu", "tap.refused reason=noConsent", 0},
      {"no permission",
       [](ShellDesktop& d, FakeLiveTap& tap) {
         d.settings->set("true", Settings::Key::liveCorrectionOptIn);
         tap.permissionMissing = true;
       },
       "live correction: waiting for permission", "tap.refused reason=inputMonitoring", 0},
      {"the tap fails",
       [](ShellDesktop& d, FakeLiveTap& tap) {
         d.settings->set("true", Settings::Key::liveCorrectionOptIn);
         // The path in this text shows where it travels: the status line carries it whole, while
         // the log may carry only the error's type.
         tap.failure = "cannot open /dev/input/secret-path";
       },
       // The corrector's rebuild tries, and so does the menu rebuild after it.
       "live correction did not start: cannot open /dev/input/secret-path", "tap.failed error=‹StartFailure›", 2},
      {"everything holds",
       [](ShellDesktop& d, FakeLiveTap&) { d.settings->set("true", Settings::Key::liveCorrectionOptIn); },
       "live correction: on", "tap.started", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShellDesktop desktop;
    // Declared after the desktop because its path lies in the desktop's folder, and before the
    // launch because the ladder already runs then.
    LogFile log(desktop.folder.path() / "log");
    auto tap = std::make_shared<FakeLiveTap>();
    // The "no consent" case has an empty function here, and calling that would throw
    // std::bad_function_call.
    if (c.setUp) c.setUp(desktop, *tap);
    auto app = desktop.launch(tap);
    EXPECT_EQ(app->liveTapStatus(), c.line);
    // Counted before the refreshes below, since a tap that failed is tried again by them and its
    // count would pass 2.
    EXPECT_EQ(tap->starts, c.starts);
    // Every rebuild of the menu (each copy, say) tries again; a refusal is logged once.
    for (int i = 0; i < 20; ++i) app->refreshMenu();
    const auto text = log.text();
    std::size_t times = 0;
    for (auto at = text.find(c.logged); at != std::string::npos; at = text.find(c.logged, at + 1)) ++times;
    EXPECT_GE(times, 1u) << text;
    // Only refusals, where the tap was never asked to start, are held to exactly one line; the
    // other cases need at least one.
    if (c.starts == 0) {
      EXPECT_EQ(times, 1u) << text;
    }
    // A failure's own words never reach the log.
    EXPECT_EQ(text.find("secret-path"), std::string::npos) << text;
  }
}

// Neither application is launched, so the engine is not ready in both. The second still logs
// notLinked, not engineNotReady, so a missing tap is noticed before the state of the engine.
TEST(LiveCorrection, WithoutATapOrAnEngineTheLadderLogsWhy) {
  ShellDesktop desktop;
  LogFile log(desktop.folder.path() / "log");
  auto tap = std::make_shared<FakeLiveTap>();
  auto app = desktop.make(tap);
  app->startLiveTapIfPossible();
  EXPECT_NE(log.text().find("tap.deferred reason=engineNotReady"), std::string::npos);
  auto untapped = desktop.make();
  untapped->startLiveTapIfPossible();
  EXPECT_NE(log.text().find("tap.refused reason=notLinked"), std::string::npos);
}

TEST(LiveCorrection, TheTapStartsOnceWhenTheUserTurnsItOn) {
  ShellDesktop desktop;
  auto tap = std::make_shared<FakeLiveTap>();
  auto app = desktop.launch(tap);
  // The row's action runs inside choose(), so the start is counted at once without running the
  // loop. A row that is absent, disabled or without an action gives false and ends the test here.
  ASSERT_TRUE(desktop.views.status.choose("Turn On Live Correction"));
  EXPECT_EQ(desktop.settings->data(Settings::Key::liveCorrectionOptIn), "true");
  EXPECT_EQ(tap->starts, 1);
  EXPECT_TRUE(app->liveTapStarted());
  // Once started, nothing starts it again, whatever changes.
  desktop.settings->set("2", Settings::Key::modules);
  // With the module set to "2" a tap that had not started would be refused; this one stays started
  // and its count stays 1.
  app->startLiveTapIfPossible();
  app->refreshMenu();
  EXPECT_EQ(tap->starts, 1);
}

TEST(LiveCorrection, TheContextSharesTheTablesAndHoldsTheApplicationWeakly) {
  ShellDesktop desktop;
  desktop.settings->set("true", Settings::Key::liveCorrectionOptIn);
  auto tap = std::make_shared<FakeLiveTap>();
  auto app = desktop.launch(tap);
  ASSERT_TRUE(tap->context);
  // A copy, so that the callbacks can still be called after the application is gone, as a running
  // tap might do.
  const LiveTapContext context = *tap->context;
  EXPECT_EQ(context.environment, app->frontmostSlot());
  EXPECT_EQ(context.slots, app->inputSourceSlots());
  EXPECT_EQ(context.scopes, app->scopeTable());
  EXPECT_EQ(context.userKeyDowns, app->userKeyDowns());
  EXPECT_TRUE(context.makeSession());

  // The tap's reports reach the menu's live-correction line.
  context.report(keytap::TapDiagnosis::of(keytap::TapDiagnosis::Kind::notEnabled));
  EXPECT_EQ(app->liveTapStatus(), "tap: notEnabled");
  bool ran = false;
  context.runOnMain([&] { ran = true; });
  desktop.loop.runPending();
  EXPECT_TRUE(ran);

  // This drops the test's own reference. Had a callback kept the application alive, makeSession()
  // would still hand out a session.
  app.reset();
  EXPECT_FALSE(context.makeSession());
  // These four calls have no expectation of their own: they must simply return when there is no
  // application left to report to.
  context.wordStarted();
  context.left(keytap::LiveSession::Reason::nothing, "ghbdsn", 1);
  context.report(keytap::TapDiagnosis::healthy());
  context.invalidated(keytap::InvalidationReason::of(keytap::InvalidationReason::Kind::appSwitch));
  desktop.secure.set(true);
  // This answer follows the desktop's secure input even now, so it does not depend on the
  // application being alive.
  EXPECT_TRUE(context.secureInputNow());
  // Cleared because the first block set it; it must stay false after the loop has run, which shows
  // that work for a dead application is dropped.
  ran = false;
  context.runOnMain([&] { ran = true; });
  desktop.loop.runPending();
  EXPECT_FALSE(ran);
}

TEST(LiveCorrection, WordsLeftAloneAreLoggedByTheirShapeOnly) {
  ShellDesktop desktop;
  LogFile log(desktop.folder.path() / "log");
  desktop.settings->set("true", Settings::Key::liveCorrectionOptIn);
  auto tap = std::make_shared<FakeLiveTap>();
  auto app = desktop.launch(tap);
  // The six letters of "ghbdsn" become ‹6u16 6g› in the log, and the last argument, 3, comes out
  // as slot=3.
  tap->context->left(keytap::LiveSession::Reason::nothing, "ghbdsn", 3);
  tap->context->invalidated(keytap::InvalidationReason::of(keytap::InvalidationReason::Kind::idleExpiry));
  tap->context->invalidated(keytap::InvalidationReason::of(keytap::InvalidationReason::Kind::wordBoundary));
  const auto text = log.text();
  EXPECT_NE(text.find("live.left reason=nothing word=‹6u16 6g› slot=3"), std::string::npos) << text;
  EXPECT_NE(text.find("live.invalidated reason=idleExpiry"), std::string::npos) << text;
  // An ordinary word boundary leaves no line, unlike the idle expiry reported just before it.
  EXPECT_EQ(text.find("wordBoundary"), std::string::npos) << text;
  EXPECT_EQ(text.find("ghbdsn"), std::string::npos) << text;
}

}  // namespace
}  // namespace morvelt::app::shelltest
