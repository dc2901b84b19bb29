#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "KeyTapCore/CGEventPoster.h"
#include "KeyTapMonitor/KeyMonitor.h"
#include "Platform/Base/InMemoryClock.h"
#include "Platform/Keyboard/InMemoryKeyEventPoster.h"
#include "Platform/Keyboard/InMemoryKeyEventSource.h"
#include "Platform/Session/InMemoryInputPermissions.h"
#include "Platform/Session/InMemorySecureInput.h"

using namespace morvelt;
using namespace morvelt::keytap;
using namespace morvelt::keymonitor;

namespace {

constexpr std::int64_t ownPID = 4242;
constexpr std::uint64_t second = 1'000'000'000;

// Records every report as a line of text.
class Recorder final : public KeyTapDelegate {
 public:
  void wordStarted() override { add("wordStarted"); }
  void wordCompleted(const std::vector<TypedKey>& keys, const TypedKey& boundary, std::uint8_t slot, std::int32_t pid,
                     AppPolicyBits policy, std::shared_ptr<KeyboardHold> held) override {
    std::string codes;
    for (const auto& k : keys) codes += fmt::format("{},", k.keyCode);
    add(fmt::format("wordCompleted([{}] {} slot {} pid {} policy {:#x}{})", codes, boundary.keyCode, slot, pid,
                    policy.rawValue, held && held->holding() ? " held" : ""));
  }
  void bufferInvalidated(InvalidationReason reason) override { add("bufferInvalidated(" + reason.description() + ")"); }
  void tapDiagnosisChanged(TapDiagnosis diagnosis) override {
    add("tapDiagnosisChanged(" + diagnosis.describe() + ")");
  }

  std::vector<std::string> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(lines_, {});
  }

 private:
  void add(std::string line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
  }
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

struct Fixture {
  InMemoryClock clock{100 * second};
  InMemoryKeyEventSource source{clock};
  InMemoryKeyEventPoster poster{clock, ownPID};
  InMemorySecureInput secure;
  InMemoryInputPermissions permissions;
  FrontmostSlot front;
  UserKeyDowns keyDowns;
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  std::unique_ptr<keymonitor::KeyMonitor> monitor;

  explicit Fixture(bool loopback = true) {
    if (loopback) poster.loopback = &source;
    front.publish(700, AppPolicyBits{}, 1, false);
    monitor = std::make_unique<keymonitor::KeyMonitor>(
        recorder, front, keyDowns, keymonitor::KeyMonitor::System{source, poster, secure, permissions, clock, ownPID});
  }
  void start() { ASSERT_TRUE(monitor->start().ok()); }
  void key(std::uint16_t code, std::uint64_t flags = 0, std::int64_t pid = 900) {
    TapEvent e;
    e.type = EventType::keyDown;
    e.sourcePID = pid;
    e.keyCode = code;
    e.flags = flags;
    e.keyboardType = 40;
    e.timestampNS = clock.uptimeNanoseconds();
    source.deliver(e);
    e.type = EventType::keyUp;
    source.deliver(e);
  }
  void type(std::initializer_list<std::uint16_t> codes) {
    for (auto c : codes) key(c);
  }
  std::vector<std::string> reports() {
    monitor->drainDelegateQueue();
    return recorder->take();
  }
  void advance(std::uint64_t ns) {
    clock.advanceNanoseconds(ns);
    source.runDueTimers();
  }
};

// US keys of "ghbdsn".
constexpr std::initializer_list<std::uint16_t> ghbdsn = {5, 4, 11, 2, 1, 45};

}  // namespace

TEST(KeyMonitor, StartsOnceWithTheFullMaskAndPassesItsProbe) {
  Fixture f;
  auto started = f.monitor->start();
  ASSERT_TRUE(started.ok()) << started.error().describe();
  EXPECT_EQ(*started, TapDiagnosis::healthy());
  EXPECT_EQ(f.source.requestedMask(), 0x2001C0Au);
  EXPECT_EQ(f.source.threadName(), "com.morvelt.keytap");
  EXPECT_EQ(f.monitor->selfTest().result(), InjectionSelfTest::Result::pass());
  EXPECT_EQ(f.monitor->start().error().kind, keymonitor::KeyMonitorError::Kind::alreadyRunning);
  f.advance(3 * second);
  EXPECT_TRUE(f.reports().empty()) << "a passed probe reports nothing";
  EXPECT_EQ(keymonitor::KeyMonitorLinkage::expectedEventMask, 0x2001C0Au);
}

TEST(KeyMonitor, StartFailures) {
  using K = keymonitor::KeyMonitorError::Kind;
  {
    Fixture f;
    f.source.refuseCreate = true;
    EXPECT_EQ(f.monitor->start().error().kind, K::tapCreateFailed);
    EXPECT_FALSE(f.source.hasTap());
  }
  {
    Fixture f;
    f.source.refuseEnable = true;
    f.permissions.accessibility = false;
    const auto e = f.monitor->start().error();
    EXPECT_EQ(
        e, (keymonitor::KeyMonitorError{K::notEnabled, TapDiagnosis::of(TapDiagnosis::Kind::notEnabled), true, false}));
    EXPECT_FALSE(f.source.hasTap()) << "a failed start keeps no tap";
  }
  {
    Fixture f;
    f.source.reportedMaskOverride = std::optional<std::uint64_t>(0x1C00);
    EXPECT_EQ(f.monitor->start().error().diagnosis, TapDiagnosis::maskStripped(0x2001C0A, 0x1C00));
  }
  {
    Fixture f;  // no mask reported at all counts as the requested one
    f.source.reportedMaskOverride = std::optional<std::uint64_t>();
    EXPECT_TRUE(f.monitor->start().ok());
  }
}

TEST(KeyMonitor, AnUnansweredProbeIsReportedOnce) {
  Fixture f(false);
  f.start();
  f.advance(1'900'000'000);
  EXPECT_TRUE(f.reports().empty());
  f.advance(200'000'000);
  EXPECT_EQ(f.reports(), std::vector<std::string>{"tapDiagnosisChanged(probeUnanswered)"});
  EXPECT_EQ(f.monitor->selfTest().result()->failure.kind, InjectionSelfTest::Failure::Kind::neverObserved);
  f.advance(10 * second);
  EXPECT_TRUE(f.reports().empty());
  EXPECT_TRUE(f.source.tapEnabled()) << "the tap keeps running";
}

TEST(KeyMonitor, TypedWordsReachTheDelegate) {
  Fixture f;
  f.start();
  f.type(ghbdsn);
  f.key(49, EventFlags::shift);
  EXPECT_EQ(f.reports(),
            (std::vector<std::string>{"wordStarted", "wordCompleted([5,4,11,2,1,45,] 49 slot 1 pid 700 policy 0x0)"}));
  EXPECT_EQ(f.keyDowns.count(), 7u);

  f.key(49);  // nothing buffered: nothing to report
  f.key(51);
  f.key(51);
  f.source.deliver(TapEvent{EventType::leftMouseDown, 900, 0, 0, 0, 0, false, 0});
  EXPECT_EQ(f.reports(),
            (std::vector<std::string>{"bufferInvalidated(deletedBeyondBuffer)",
                                      "bufferInvalidated(deletedBeyondBuffer)", "bufferInvalidated(mouseDown)"}));
}

TEST(KeyMonitor, TheKeysAreHeldFromTheEndOfAWordThatMayBeReplaced) {
  Fixture f;
  f.source.holdSlipped = std::optional<std::int64_t>(0);
  f.start();
  f.type(ghbdsn);
  f.key(49);
  EXPECT_EQ(f.reports(), (std::vector<std::string>{
                             "wordStarted", "wordCompleted([5,4,11,2,1,45,] 49 slot 1 pid 700 policy 0x0 held)"}));
  EXPECT_EQ(f.source.holdsRequested(), 1);
  EXPECT_EQ(f.source.lastHold(), nullptr) << "released once the delegate let go of it";

  // Where a word is only offered, nothing is typed at its end: nothing is held.
  f.front.publish(700, AppPolicyBits::hintOnly, 1, false);
  f.type(ghbdsn);
  f.key(49);
  f.reports();
  EXPECT_EQ(f.source.holdsRequested(), 1);
  // Without a hold (the desktop cannot make one), the word still goes to the delegate.
  f.front.publish(700, AppPolicyBits{}, 1, false);
  f.source.holdSlipped.reset();
  f.type(ghbdsn);
  f.key(49);
  EXPECT_EQ(f.reports(),
            (std::vector<std::string>{"wordStarted", "wordCompleted([5,4,11,2,1,45,] 49 slot 1 pid 700 policy 0x0)"}));
  EXPECT_EQ(f.source.holdsRequested(), 2);
}

TEST(KeyMonitor, SixtyFourKeysMakeAWordSixtyFiveDoNot) {
  for (int n : {64, 65}) {
    Fixture f;
    f.start();
    for (int i = 0; i < n; ++i) f.key(0);
    f.key(49);
    const auto lines = f.reports();
    ASSERT_EQ(lines.size(), n == 64 ? 2u : 1u) << n;
    EXPECT_EQ(lines[0], "wordStarted");
  }
}

TEST(KeyMonitor, ANewFrontApplicationOrInputSourceStartsANewWordSilently) {
  Fixture f;
  f.start();
  f.type({5, 4});
  f.front.publish(701, AppPolicyBits{}, 1, false);
  f.front.bumpGeneration();
  f.type({11});
  f.front.publish(701, AppPolicyBits{}, 2, false);
  f.type({2});
  f.key(49);
  EXPECT_EQ(f.reports(), (std::vector<std::string>{"wordStarted", "wordStarted", "wordStarted",
                                                   "wordCompleted([2,] 49 slot 2 pid 701 policy 0x0)"}));
}

TEST(KeyMonitor, ExcludedPausedAndSecureInputDropTheWordOnceAsTheyBegin) {
  Fixture f;
  f.start();
  f.type({5});
  f.front.publish(700, AppPolicyBits::manualOnly, 1, false);
  // Every key event there drops the word (key-ups and clicks too: these rules come before the
  // event's type is looked at), but only the first says so: the reports must not keep the
  // length and rhythm of what is typed in an excluded application or a password field.
  f.type(ghbdsn);
  f.key(49);
  TapEvent click;
  click.type = EventType::leftMouseDown;
  click.sourcePID = 900;
  f.source.deliver(click);
  f.front.publish(700, AppPolicyBits{}, 1, true);
  f.type(ghbdsn);
  f.front.publish(700, AppPolicyBits{}, 1, false);
  f.secure.set(true);
  f.type(ghbdsn);
  f.secure.set(false);
  f.type({5});
  // The state begins again after the user typed outside it.
  f.secure.set(true);
  f.type({4, 11});
  EXPECT_EQ(f.reports(),
            (std::vector<std::string>{"wordStarted", "bufferInvalidated(appExcluded)", "bufferInvalidated(paused)",
                                      "bufferInvalidated(secureInput)", "wordStarted",
                                      "bufferInvalidated(secureInput)"}));
}

TEST(KeyMonitor, OwnInjectedKeysNeitherBufferNorCount) {
  Fixture f;
  f.start();
  const std::uint64_t before = f.keyDowns.count();
  auto poster = CGEventPoster::make(
      f.poster, EventTapLocation::hid, Gaps::defaults(), [] { return 700; }, [](std::uint64_t) {});
  poster->arm(700);
  const ApplyPlan plan = ApplyPlanBuilder::mechanismB("привіт ", "ghbdsn ", 64, Gaps::defaults(),
                                                      InjectionSubsystem::correction, 700)
                             .value();
  EXPECT_EQ(poster->post(plan), PostOutcome::posted(2 * 7 + 4));
  EXPECT_EQ(f.keyDowns.count(), before);
  EXPECT_TRUE(f.reports().empty());
}

TEST(KeyMonitor, IdleWordsExpireAtTheNextWatchdogRun) {
  Fixture f;
  f.start();
  f.advance(500'000'000);  // the watchdog runs at +2 s, +4 s, ...; the key comes at +0.5 s
  f.type({5, 4});
  f.advance(7 * second + 500'000'000);  // +8 s: 7.5 s idle
  EXPECT_EQ(f.reports(), std::vector<std::string>{"wordStarted"});
  f.advance(2 * second);  // +10 s: 9.5 s idle
  EXPECT_EQ(f.reports(), std::vector<std::string>{"bufferInvalidated(idleExpiry)"});
}

TEST(KeyMonitor, TheSystemsDisablingIsUndoneAtOnce) {
  Fixture f;
  f.start();
  f.type({5});
  f.source.disableBySystem(true);
  EXPECT_TRUE(f.source.tapEnabled());
  f.source.disableBySystem(false);
  f.source.disableBySystem(false);
  EXPECT_EQ(f.monitor->disableCounts(), (TapDisableCounts{1, 2}));
  const auto lines = f.reports();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], "bufferInvalidated(tapDisabled(timeout))");
  EXPECT_EQ(lines[3], "bufferInvalidated(tapDisabled(userInput))");
}

TEST(KeyMonitor, TheWatchdogReenablesAtMostThreeTimesInSixtySeconds) {
  Fixture f;
  f.start();
  const int enablesAtStart = f.source.enableCalls();
  for (int run = 1; run <= 4; ++run) {
    f.source.disableSilently();
    f.advance(2 * second);
    EXPECT_EQ(f.source.tapEnabled(), run <= 3) << "run " << run;
    EXPECT_EQ(f.reports(), std::vector<std::string>{"tapDiagnosisChanged(notEnabled)"}) << "run " << run;
  }
  EXPECT_EQ(f.source.enableCalls() - enablesAtStart, 3);
  // The first re-enable was at +2 s; at +62 s and a little more it has left the window.
  f.advance(54 * second);
  f.reports();
  f.advance(2 * second);
  EXPECT_TRUE(f.source.tapEnabled());
  EXPECT_EQ(f.source.enableCalls() - enablesAtStart, 4);
}

TEST(KeyMonitor, AStrippedMaskIsReportedWithBothMasks) {
  Fixture f;
  f.start();
  f.source.reportedMaskOverride = std::optional<std::uint64_t>(0x1C00);
  f.advance(2 * second);
  EXPECT_EQ(f.reports(),
            std::vector<std::string>{"tapDiagnosisChanged(maskStripped(requested: 0x2001c0a, actual: 0x1c00))"});
}

TEST(KeyMonitor, StopRemovesTheTapAndDropsTheWordQuietly) {
  Fixture f;
  f.start();
  f.type({5, 4});
  f.monitor->stop();
  EXPECT_FALSE(f.source.hasTap());
  EXPECT_EQ(f.source.pendingTimers(), 0u);
  f.monitor->stop();
  EXPECT_EQ(f.reports(), std::vector<std::string>{"wordStarted"});
  EXPECT_TRUE(f.monitor->start().ok()) << "a stopped monitor's start installs a new tap";
  f.key(49);
  EXPECT_TRUE(f.reports().empty()) << "the dropped word does not complete";
}

TEST(RebuildBudget, KeepsTimestampsWithinTheWindow) {
  RebuildBudget budget;
  const std::uint64_t t = 1000 * second;
  EXPECT_TRUE(budget.recordRebuild(t));
  EXPECT_TRUE(budget.recordRebuild(t + 1));
  EXPECT_TRUE(budget.recordRebuild(t + 2));
  EXPECT_TRUE(budget.isExhausted());
  EXPECT_FALSE(budget.recordRebuild(t + 60 * second)) << "one exactly 60 seconds old still counts";
  EXPECT_TRUE(budget.recordRebuild(t + 60 * second + 1));
  RebuildBudget future;
  future.timestamps = {t + 5 * second, t + 6 * second, t + 7 * second};
  EXPECT_FALSE(future.recordRebuild(t)) << "timestamps later than now stay";
}
