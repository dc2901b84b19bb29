// The live tap object between the key monitor and the application, over the in-memory
// desktop: permissions, start and stop, sessions, and what each completed word becomes.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "KeyTapCore/ScopeTable.h"
#include "LayoutCore/AggressivenessLevel.h"
#include "LayoutCore/EngineFixtures.h"
#include "LayoutCore/StreamCorrector.h"
#include "MorveltZyn/ZynLiveTap.h"
#include "Platform/Base/InMemoryClock.h"
#include "Platform/Base/SerialQueue.h"
#include "Platform/Keyboard/InMemoryKeyEventPoster.h"
#include "Platform/Keyboard/InMemoryKeyEventSource.h"
#include "Platform/Linux/Desktop/LinuxInputPermissions.h"
#include "Platform/Session/InMemoryInputPermissions.h"
#include "Platform/Session/InMemorySecureInput.h"

namespace morvelt::zyn {
namespace {

using keytap::AppPolicyBits;
using keytap::LiveSession;
constexpr std::int64_t kOwnPID = 4242;
constexpr std::uint64_t kSecond = 1'000'000'000;
constexpr const char* kUS = "com.apple.keylayout.US";

using layout::testing::shippedModels;
using layout::testing::trio;

// What reached the application's closures, in order.
struct Calls {
  std::mutex mutex;
  std::vector<std::string> lines;
  int sessionsMade = 0;
  std::chrono::nanoseconds lastAge{0};
  void add(std::string line) {
    std::lock_guard lock(mutex);
    lines.push_back(std::move(line));
  }
  std::vector<std::string> take() {
    std::lock_guard lock(mutex);
    return std::exchange(lines, {});
  }
};

struct Fixture {
  InMemoryClock clock{100 * kSecond};
  InMemoryKeyEventSource source{clock};
  InMemoryKeyEventPoster poster{clock, kOwnPID};
  InMemorySecureInput secure;
  InMemoryInputPermissions permissions;
  std::shared_ptr<ZynLiveTap> tap;
  app::LiveTapContext context;
  Calls calls;
  bool engineReady = true;

  Fixture() {
    poster.loopback = &source;
    tap = ZynLiveTap::make(
        [this] { return keymonitor::KeyMonitor::System{source, poster, secure, permissions, clock, kOwnPID}; });
    context.environment = std::make_shared<keytap::FrontmostSlot>();
    context.slots = std::make_shared<keytap::InputSourceSlots>();
    context.scopes = std::make_shared<keytap::ScopeTable>();
    context.userKeyDowns = std::make_shared<keytap::UserKeyDowns>();
    const std::uint8_t slot = context.slots->slot(kUS);
    context.environment->publish(700, AppPolicyBits::autoApply, slot, false);
    context.scopes->publish(700, "org.example.editor");
    context.makeSession = [this]() -> std::optional<LiveSession> {
      ++calls.sessionsMade;
      if (!engineReady) return std::nullopt;
      const auto& level = layout::AggressivenessLevel::balanced();
      layout::StreamCorrector corrector(layout::LayoutDetector(shippedModels(), level), trio(), level, nullptr);
      return LiveSession(std::move(corrector),
                         [](std::uint8_t s) -> const layout::LayoutTable* { return s == 1 ? &trio()[0] : nullptr; });
    };
    context.wordStarted = [this] { calls.add("wordStarted"); };
    context.secureInputNow = [this] { return secure.isEnabled(); };
    context.inject = [this](const layout::Correction& c, const std::string& typedSource, std::int32_t pid,
                            std::chrono::nanoseconds age, AppPolicyBits policy) {
      calls.lastAge = age;
      calls.add("inject " + c.replacement + " from " + typedSource + " pid " + std::to_string(pid) + " policy " +
                std::to_string(policy.rawValue));
    };
    context.left = [this](LiveSession::Reason reason, const std::string& text, std::uint8_t leftSlot) {
      calls.add("left " + std::string(keytap::name(reason)) + " '" + text + "' slot " + std::to_string(leftSlot));
    };
    context.report = [this](const keytap::TapDiagnosis& d) { calls.add("report " + std::string(d.name())); };
    context.invalidated = [this](const keytap::InvalidationReason& r) {
      calls.add("invalidated " + std::string(r.name()));
    };
  }
  ~Fixture() { tap->stop(); }

  void key(std::uint16_t code, std::uint64_t advance = 10'000'000) {
    TapEvent e;
    e.type = EventType::keyDown;
    e.keyCode = code;
    e.keyboardType = 40;
    e.timestampNS = clock.uptimeNanoseconds();
    source.deliver(e);
    clock.advanceNanoseconds(advance);
  }
  // g h b d s n, then space.
  void typeWrongLayoutWord() {
    for (const std::uint16_t k : {std::uint16_t{0x05}, std::uint16_t{0x04}, std::uint16_t{0x0B}, std::uint16_t{0x02},
                                  std::uint16_t{0x01}, std::uint16_t{0x2D}}) {
      key(k);
    }
    key(0x31);
  }
  std::vector<std::string> reports() {
    tap->drain();
    return calls.take();
  }
};

TEST(ZynLiveTap, WithoutListenAccessItAsksAndDoesNotStart) {
  Fixture f;
  f.permissions.listen = false;
  auto request = f.tap->missingPermission();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->title, "Keyboard listening: NOT granted — ask…");
  request->request();
  EXPECT_EQ(f.permissions.listenRequests, 1);

  auto started = f.tap->start(f.context);
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error().describe(), "Keyboard listening is not granted");
  EXPECT_FALSE(f.tap->running());
  EXPECT_EQ(f.calls.sessionsMade, 0);
  // Nothing was stored: a word typed now reaches no one.
  f.typeWrongLayoutWord();
  EXPECT_TRUE(f.calls.take().empty());
}

TEST(ZynLiveTap, WithoutAnX11DisplayTheRequestSaysSo) {
  InMemoryClock clock;
  InMemoryKeyEventSource source{clock};
  InMemoryKeyEventPoster poster{clock, kOwnPID};
  InMemorySecureInput secure;
  linux_desktop::LinuxInputPermissions wayland({std::string()});
  auto tap =
      ZynLiveTap::make([&] { return keymonitor::KeyMonitor::System{source, poster, secure, wayland, clock, kOwnPID}; });
  const auto request = tap->missingPermission();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->title, "Keyboard listening: not possible without an X11 display");
}

TEST(ZynLiveTap, AWrongLayoutWordIsInjectedWithItsAgeAndTheTimeSinceItsEndAndAnEnglishOneIsLeft) {
  Fixture f;
  // While the word is injected the application is told how long ago the key that ended it went
  // down; once it is done, nothing.
  std::optional<std::chrono::nanoseconds> sinceEnd;
  const auto inject = f.context.inject;
  f.context.inject = [&](const layout::Correction& c, const std::string& source, std::int32_t pid,
                         std::chrono::nanoseconds age, AppPolicyBits policy) {
    f.clock.advanceNanoseconds(300'000'000);
    sinceEnd = f.tap->sinceWordEnded();
    inject(c, source, pid, age, policy);
  };
  EXPECT_FALSE(f.tap->missingPermission());
  auto started = f.tap->start(f.context);
  ASSERT_TRUE(started) << started.error().describe();
  EXPECT_EQ(started.value(), "live correction: on");
  EXPECT_TRUE(f.tap->selfTestResult().has_value());

  // The first key at T, the space 1.2 seconds later.
  for (const std::uint16_t k :
       {std::uint16_t{0x05}, std::uint16_t{0x04}, std::uint16_t{0x0B}, std::uint16_t{0x02}, std::uint16_t{0x01}}) {
    f.key(k, 240'000'000);
  }
  f.key(0x2D, 0);
  f.key(0x31, 0);
  EXPECT_EQ(f.reports(),
            (std::vector<std::string>{"wordStarted", "inject привіт  from com.apple.keylayout.US pid 700 policy 64"}));
  EXPECT_EQ(f.calls.lastAge, std::chrono::nanoseconds(1'200'000'000));
  EXPECT_EQ(sinceEnd, std::optional(std::chrono::nanoseconds(300'000'000)));
  EXPECT_FALSE(f.tap->sinceWordEnded());

  // h e l l o space
  for (const std::uint16_t k : {std::uint16_t{0x04}, std::uint16_t{0x0E}, std::uint16_t{0x25}, std::uint16_t{0x25},
                                std::uint16_t{0x1F}, std::uint16_t{0x31}}) {
    f.key(k);
  }
  EXPECT_EQ(f.reports(), (std::vector<std::string>{"wordStarted", "left nothing 'hello' slot 1"}));
}

TEST(ZynLiveTap, TheUsersKeysWaitFromAWordsEndUntilItIsLeftOrReplaced) {
  Fixture f;
  f.source.holdSlipped = std::optional<std::int64_t>(0);
  std::atomic<int> released{0};
  f.source.onHoldReleased = [&released] { ++released; };
  std::vector<bool> heldDuringInject;
  const auto holding = [&] {
    const auto hold = f.source.lastHold();
    return hold && hold->holding();
  };
  const auto inject = f.context.inject;
  f.context.inject = [&](const layout::Correction& c, const std::string& source, std::int32_t pid,
                         std::chrono::nanoseconds age, AppPolicyBits policy) {
    heldDuringInject.push_back(holding());
    EXPECT_EQ(f.tap->holdingKeys(), holding()) << "the application is told whether the keys wait";
    inject(c, source, pid, age, policy);
    // The typing is done: the keys go at once, before the rest of the feedback.
    f.tap->releaseKeys();
    heldDuringInject.push_back(holding());
  };
  ASSERT_TRUE(f.tap->start(f.context));
  f.typeWrongLayoutWord();
  f.reports();
  EXPECT_EQ(heldDuringInject, (std::vector<bool>{true, false}));
  EXPECT_EQ(f.source.holdsRequested(), 1);
  EXPECT_FALSE(holding());

  // A word left alone lets them go once decided, though the hold's handle lives on (the desktop's
  // hold reuses it for the next word).
  const int releasedBefore = released.load();
  for (const std::uint16_t k : {std::uint16_t{0x04}, std::uint16_t{0x0E}, std::uint16_t{0x1F}, std::uint16_t{0x31}}) {
    f.key(k);
  }
  // The hold is asked for and the word decided on the tap's thread.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (released.load() == releasedBefore && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  f.reports();
  EXPECT_EQ(f.source.holdsRequested(), 2);
  EXPECT_EQ(released.load(), releasedBefore + 1) << "the word's hold let go once it was left";
  if (const auto handle = f.source.lastHold()) {
    EXPECT_FALSE(handle->holding());
  }
  EXPECT_FALSE(holding());

  // A key that reached the application between the word's end and the hold stands after the
  // word: the word stays as typed.
  f.source.holdSlipped = std::optional<std::int64_t>(1);
  heldDuringInject.clear();
  f.typeWrongLayoutWord();
  EXPECT_EQ(f.reports(), (std::vector<std::string>{"wordStarted", "invalidated keysAhead"}));
  EXPECT_TRUE(heldDuringInject.empty());
  EXPECT_FALSE(holding());

  // A hold that never takes (a keyboard that cannot be held typed, or the system was too slow):
  // the word stays as typed too.
  f.source.holdSlipped = std::optional<std::int64_t>();
  f.typeWrongLayoutWord();
  EXPECT_EQ(f.reports(), (std::vector<std::string>{"wordStarted", "invalidated keysUnheld"}));
  EXPECT_TRUE(heldDuringInject.empty());
}

// A word's end typed while the keys of the word before were held went down as long before it
// came as the hold before kept it.
TEST(ZynLiveTap, AWordsEndTheHoldBeforeKeptEndedThatMuchEarlier) {
  Fixture f;
  f.source.holdSlipped = std::optional<std::int64_t>(0);
  std::optional<std::chrono::nanoseconds> sinceEnd;
  std::chrono::nanoseconds sinceSpace{0};
  // Six letters 10 ms apart, then the space.
  const std::uint64_t spaceAt = f.clock.uptimeNanoseconds() + 60'000'000;
  f.context.inject = [&](const layout::Correction&, const std::string&, std::int32_t, std::chrono::nanoseconds,
                         AppPolicyBits) {
    if (const auto hold = f.source.lastHold()) hold->keptBefore(400'000'000);
    sinceSpace = std::chrono::nanoseconds(f.clock.uptimeNanoseconds() - spaceAt);
    sinceEnd = f.tap->sinceWordEnded();
  };
  ASSERT_TRUE(f.tap->start(f.context));
  f.typeWrongLayoutWord();
  f.reports();
  EXPECT_EQ(sinceEnd, std::optional(sinceSpace + std::chrono::nanoseconds(400'000'000)));
}

TEST(ZynLiveTap, TheProgramTypesOnlyWhileTheHoldIsOnWithNoKeyPastItAndKeepsItForTheTyping) {
  Fixture f;
  f.source.holdSlipped = std::optional<std::int64_t>(0);
  std::vector<std::optional<keytap::InvalidationReason>> answers;
  std::function<void()> meanwhile;
  std::uint64_t kept = 0;
  f.context.inject = [&](const layout::Correction&, const std::string&, std::int32_t, std::chrono::nanoseconds,
                         AppPolicyBits) {
    if (meanwhile) meanwhile();
    answers.push_back(f.tap->holdForTyping(std::chrono::milliseconds(500)));
    const auto hold = f.source.lastHold();
    kept = hold ? hold->kept() : 0;
  };
  ASSERT_TRUE(f.tap->start(f.context));
  f.typeWrongLayoutWord();
  f.reports();
  ASSERT_EQ(answers.size(), 1U);
  EXPECT_EQ(answers[0], std::nullopt);
  EXPECT_EQ(kept, 500'000'000U) << "kept for the typing";

  // A key of a keyboard that cannot be held got past the hold while the caret was read.
  meanwhile = [&] { f.source.lastHold()->slip(); };
  f.typeWrongLayoutWord();
  f.reports();
  // The hold ended (its limit passed) before the typing.
  meanwhile = [&] { f.source.lastHold()->release(); };
  f.typeWrongLayoutWord();
  f.reports();
  EXPECT_EQ(answers,
            (std::vector<std::optional<keytap::InvalidationReason>>{
                std::nullopt, keytap::InvalidationReason::keysAhead(), keytap::InvalidationReason::keysUnheld()}));

  // Where nothing holds keys, the typing is the applier's to guard.
  f.source.holdSlipped.reset();
  meanwhile = nullptr;
  f.typeWrongLayoutWord();
  f.reports();
  EXPECT_EQ(answers.back(), std::nullopt);
}

TEST(ZynLiveTap, WithoutASessionOrALayoutEveryWordIsLeftUnknown) {
  Fixture f;
  f.engineReady = false;
  ASSERT_TRUE(f.tap->start(f.context));
  f.typeWrongLayoutWord();
  EXPECT_EQ(f.reports(), (std::vector<std::string>{"wordStarted", "left unknownLayout '' slot 1"}));

  // The engine is ready now; a word typed under a slot the tables do not know is still left.
  f.engineReady = true;
  f.tap->poolChanged();
  EXPECT_EQ(f.calls.sessionsMade, 2);
  f.context.environment->publish(700, AppPolicyBits::autoApply, 9, false);
  f.typeWrongLayoutWord();
  EXPECT_EQ(f.reports(), (std::vector<std::string>{"wordStarted", "left unknownLayout '' slot 9"}));
}

TEST(ZynLiveTap, InvalidationsAndHealthReachTheApplicationAndStopIsIdempotent) {
  Fixture f;
  ASSERT_TRUE(f.tap->start(f.context));
  f.key(0x05);
  TapEvent mouse;
  mouse.type = EventType::leftMouseDown;
  f.source.deliver(mouse);
  f.source.disableBySystem(true);
  EXPECT_EQ(f.reports(), (std::vector<std::string>{"wordStarted", "invalidated mouseDown", "invalidated tapDisabled"}));
  f.tap->stop();
  EXPECT_FALSE(f.tap->running());
  f.tap->stop();
  f.key(0x05);
  EXPECT_TRUE(f.calls.take().empty());
}

}  // namespace
}  // namespace morvelt::zyn
