// Scripted keyboard streams through the whole keyboard side: the tap's classification and
// typed-key buffer, the live session on the delegate queue, and the text applier.

#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>

#include "KeyTapCore/CaretProbe.h"
#include "KeyTapCore/InputSourceSlots.h"
#include "KeyTapCore/LiveSession.h"
#include "KeyTapCore/ProfileTable.h"
#include "KeyTapCore/ScopeTable.h"
#include "KeyTapCore/TextApplier.h"
#include "KeyTapMonitor/KeyMonitor.h"
#include "LayoutCore/EngineFixtures.h"
#include "LayoutCore/InputSourceID.h"
#include "Platform/Accessibility/InMemoryAccessibilityReader.h"
#include "Platform/Base/InMemoryClock.h"
#include "Platform/Base/Unicode.h"
#include "Platform/Keyboard/InMemoryKeyEventPoster.h"
#include "Platform/Keyboard/InMemoryKeyEventSource.h"
#include "Platform/Session/InMemoryFrontApplication.h"
#include "Platform/Session/InMemoryInputPermissions.h"
#include "Platform/Session/InMemorySecureInput.h"

using namespace morvelt;
using namespace morvelt::keytap;
using namespace morvelt::keymonitor;
using namespace morvelt::layout::testing;

namespace {

constexpr std::int64_t ownPID = 4242;
constexpr std::int32_t editorPID = 700;

// Stands in for the live tap: runs each completed word through the session on the monitor's
// delegate queue and keeps the decisions.
class SessionDelegate final : public KeyTapDelegate {
 public:
  SessionDelegate(LiveSession session, const ScopeTable& scopes) : session_(std::move(session)), scopes_(scopes) {}
  void wordStarted() override {}
  void wordCompleted(const std::vector<TypedKey>& keys, const TypedKey& boundary, std::uint8_t slot, std::int32_t pid,
                     AppPolicyBits policy, std::shared_ptr<KeyboardHold>) override {
    const std::string scope = scopes_.bundleID(pid).value_or("");
    auto decision = session_.completed(keys, boundary, slot, pid, policy, false, scope);
    std::lock_guard lock(mutex_);
    decisions_.push_back(std::move(decision));
  }
  void bufferInvalidated(InvalidationReason reason) override { session_.invalidated(reason); }
  void tapDiagnosisChanged(TapDiagnosis) override {}
  std::vector<LiveSession::Decision> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(decisions_, {});
  }

 private:
  LiveSession session_;
  const ScopeTable& scopes_;
  std::mutex mutex_;
  std::vector<LiveSession::Decision> decisions_;
};

struct Desktop {
  InMemoryClock clock{50'000'000'000};
  InMemoryKeyEventSource source{clock};
  InMemoryKeyEventPoster poster{clock, ownPID};
  InMemorySecureInput secure;
  InMemoryInputPermissions permissions;
  InMemoryFrontApplication front;
  InMemoryAccessibilityReader accessibility{&clock};
  FrontmostSlot slot;
  InputSourceSlots sources;
  ScopeTable scopes;
  UserKeyDowns keyDowns;
  ProfileTable profiles;
  std::shared_ptr<SessionDelegate> delegate;
  std::unique_ptr<keymonitor::KeyMonitor> monitor;
  bool shift = false;

  Desktop() {
    // The editor in front, its text field focused, the US layout active.
    front.activate(RunningApplication{"org.gnome.TextEditor", editorPID, "Text Editor"});
    accessibility.addField("field", editorPID, "", {0, 0});
    accessibility.focus("field");
    scopes.publish(editorPID, "org.gnome.TextEditor");
    const std::uint8_t us = sources.slot(layout::InputSourceID::us);
    slot.publish(editorPID, profiles.policy(std::string("org.gnome.TextEditor")), us, false);
    slot.bumpGeneration();

    const auto& level = layout::AggressivenessLevel::balanced();
    LiveSession session(layout::StreamCorrector(layout::LayoutDetector(shippedModels(), level), trio(), level),
                        [this](std::uint8_t s) -> const layout::LayoutTable* {
                          auto id = sources.identifier(s);
                          if (!id) return nullptr;
                          for (const auto& t : trio()) {
                            if (t.sourceID() == *id) return &t;
                          }
                          return nullptr;
                        });
    delegate = std::make_shared<SessionDelegate>(std::move(session), scopes);
    monitor = std::make_unique<keymonitor::KeyMonitor>(
        delegate, slot, keyDowns, keymonitor::KeyMonitor::System{source, poster, secure, permissions, clock, ownPID});
    // What the program posts reaches the field, and comes back through the tap.
    poster.loopback = &source;
    poster.afterPost = [this](const SyntheticKeyEvent& e) { intoField(e); };
  }

  // The field as an editor would change it for one key event.
  void intoField(const SyntheticKeyEvent& e) {
    auto& field = accessibility.elements.at("field");
    if (e.kind == SyntheticKeyEvent::Kind::flagsChanged) {
      shift = (e.flags & EventFlags::shift) != 0;
      return;
    }
    if (e.kind != SyntheticKeyEvent::Kind::keyDown) return;
    if (!e.unicode.empty()) {
      accessibility.typeIntoFocused(e.unicode);
    } else if (e.keyCode == 123 && shift && field.selection.location > 0) {
      field.selection = {field.selection.location - 1, field.selection.length + 1};
    } else if (e.keyCode == 124) {
      field.selection = {field.selection.location + field.selection.length, 0};
    }
  }

  // The user types on the US layout: the tap sees each key, the field gets its character.
  void userTypes(std::string_view text) {
    for (const auto character : unicode::graphemes(text)) {
      // The space bar is no key of the layout tables: it types a space in every layout.
      const layout::KeyStroke stroke = character == " " ? layout::KeyStroke{49, 0} : keys(character, us()).at(0);
      clock.advanceMilliseconds(120);
      TapEvent e;
      e.type = EventType::keyDown;
      e.sourcePID = 0;
      e.keyCode = stroke.keyCode;
      e.flags = stroke.isShifted() ? EventFlags::shift : 0;
      e.keyboardType = 40;
      e.timestampNS = clock.uptimeNanoseconds();
      source.deliver(e);
      accessibility.typeIntoFocused(character);
      e.type = EventType::keyUp;
      source.deliver(e);
    }
  }
  // A key pressed with the third-level key held (AltGr: Option), as « or a dash is typed.
  void userTypesThirdLevel(std::uint16_t keyCode) {
    clock.advanceMilliseconds(120);
    TapEvent e;
    e.type = EventType::keyDown;
    e.sourcePID = 0;
    e.keyCode = keyCode;
    e.flags = EventFlags::option;
    e.keyboardType = 40;
    e.timestampNS = clock.uptimeNanoseconds();
    source.deliver(e);
    e.type = EventType::keyUp;
    source.deliver(e);
  }
  std::vector<LiveSession::Decision> decisions() {
    monitor->drainDelegateQueue();
    return delegate->take();
  }
};

// The text that stands before the caret when a correction arrives: the typed word and the
// boundary the user typed after it.
std::string trailingText(const layout::Correction& c) {
  const auto clusters = unicode::graphemes(c.replacement);
  return c.original + (clusters.empty() ? std::string() : std::string(clusters.back()));
}

}  // namespace

TEST(LiveTyping, GhbdsnAndASpaceBecomeAPlanThatRetypesTheWord) {
  Desktop d;
  ASSERT_TRUE(d.monitor->start().ok());
  d.userTypes("ghbdsn ");
  const auto decisions = d.decisions();
  ASSERT_EQ(decisions.size(), 1u);
  ASSERT_EQ(decisions[0].kind, LiveSession::Decision::Kind::correct);
  const layout::Correction& c = decisions[0].correction;
  EXPECT_EQ(decisions[0].pid, editorPID);
  EXPECT_EQ(c.original, "ghbdsn");
  EXPECT_EQ(c.replacement, "привіт ");

  // The applier against the recording poster: the plan selects the word and its space, then
  // types the correction as one event.
  std::int32_t frontPID = editorPID;
  auto recording = std::make_shared<RecordingPoster>([&] { return frontPID; });
  TextApplier applier(
      recording, [recording](std::int32_t pid) { recording->arm(pid); },
      ModifierGate{[] { return std::uint64_t{0}; }, [](std::uint64_t) {}}, [] { return false; }, [] { return true; },
      [&]() -> std::optional<std::int32_t> { return frontPID; },
      [&]() -> std::optional<std::int32_t> { return frontPID; }, [](const SelectionSnapshot&) { return true; },
      [](std::int32_t, std::uint64_t) { return std::nullopt; }, [] { return std::uint64_t{0}; }, [](std::uint64_t) {},
      [&] { return d.keyDowns.count(); });
  const std::string trailing = trailingText(c);
  EXPECT_EQ(applier.replaceTrailing(trailing, c.replacement, editorPID, AppPolicyBits{}, InjectionSubsystem::correction,
                                    maxSelectionGraphemes),
            ApplyOutcome::appliedWith(2 * 7 + 4));
  std::vector<PostedEvent> keys;
  for (const auto& e : recording->recorded) {
    if (e.kind != PostedEvent::Kind::wait) keys.push_back(e);
  }
  ASSERT_EQ(keys.size(), 18u);
  EXPECT_EQ(keys.front(), PostedEvent::flagsChanged(vkF13, EventFlags::shift));
  EXPECT_EQ(std::count(keys.begin(), keys.end(), PostedEvent::keyDown(vkLeftArrow, EventFlags::shift)), 7);
  EXPECT_EQ(keys[15], PostedEvent::flagsChanged(vkF13, 0));
  EXPECT_EQ(keys[16], PostedEvent::unicode("привіт ", vkUnicodeCarrier));
}

TEST(LiveTyping, TheCorrectionReachesTheFieldAndTheProgramsOwnKeysAreIgnored) {
  Desktop d;
  ASSERT_TRUE(d.monitor->start().ok());
  d.userTypes("hello ghbdsn ");
  auto decisions = d.decisions();
  ASSERT_EQ(decisions.size(), 2u);
  EXPECT_EQ(decisions[0], LiveSession::Decision::leave(LiveSession::Reason::nothing, "hello"));
  ASSERT_EQ(decisions[1].kind, LiveSession::Decision::Kind::correct);
  const layout::Correction c = decisions[1].correction;

  // The injection path checks the caret first, then applies through the desktop's poster.
  CaretProbe probe(d.accessibility);
  const std::string trailing = trailingText(c);
  const auto reading = probe.read(static_cast<std::int64_t>(unicode::utf16Length(trailing)), editorPID);
  EXPECT_EQ(InjectionConfidence::judge(reading.caret, reading.trailing, trailing, reading.sameElement,
                                       std::chrono::milliseconds(800), false, false),
            InjectionConfidence::high);

  const std::uint64_t userKeys = d.keyDowns.count();
  auto applier = TextApplier::make(
      TextApplier::System{d.poster, d.secure, d.permissions, d.front, d.accessibility, d.clock,
                          [&d](std::uint64_t ns) { d.clock.advanceNanoseconds(ns); }, {}},
      Gaps::defaults(), [&d] { return d.keyDowns.count(); });
  ASSERT_TRUE(applier);
  const auto policy = d.profiles.policy(std::string("org.gnome.TextEditor"));
  EXPECT_TRUE(applier
                  ->replaceTrailing(trailing, c.replacement, editorPID, policy, InjectionSubsystem::correction,
                                    maxSelectionGraphemes)
                  .applied);
  EXPECT_EQ(d.accessibility.elements.at("field").text, "hello привіт ");
  EXPECT_TRUE(d.decisions().empty()) << "the injected keys made no word";
  EXPECT_EQ(d.keyDowns.count(), userKeys) << "nor did they count as the user's";

  d.userTypes("world ");
  decisions = d.decisions();
  ASSERT_EQ(decisions.size(), 1u) << "typing goes on normally after the injection";
  EXPECT_EQ(decisions[0].text, "world");
}

TEST(LiveTyping, TheReplacementPausesAsTheDesktopsGapsSay) {
  // The applier made for a desktop builds its plans with that desktop's pauses: the one after
  // the selecting chord is what a correction waits longest for.
  auto elapsedWith = [](const Gaps& gaps) -> std::uint64_t {
    Desktop d;
    EXPECT_TRUE(d.monitor->start().ok());
    d.userTypes("ghbdsn ");
    const auto decisions = d.decisions();
    EXPECT_EQ(decisions.size(), 1u);
    if (decisions.size() != 1u) return 0;
    auto applier = TextApplier::make(
        TextApplier::System{d.poster, d.secure, d.permissions, d.front, d.accessibility, d.clock,
                            [&d](std::uint64_t ns) { d.clock.advanceNanoseconds(ns); }, {}},
        gaps, [&d] { return d.keyDowns.count(); });
    const std::uint64_t start = d.clock.uptimeNanoseconds();
    const auto& c = decisions[0].correction;
    EXPECT_TRUE(applier
                    ->replaceTrailing(trailingText(c), c.replacement, editorPID, AppPolicyBits{},
                                      InjectionSubsystem::correction, maxSelectionGraphemes)
                    .applied);
    EXPECT_EQ(d.accessibility.elements.at("field").text, "привіт ");
    return d.clock.uptimeNanoseconds() - start;
  };
  Gaps shortChord = Gaps::defaults();
  shortChord.afterChord = 5'000'000;
  EXPECT_EQ(elapsedWith(Gaps::defaults()) - elapsedWith(shortChord), 25'000'000u);
}

TEST(LiveTyping, AWordAfterACharacterTypedOnTheThirdLevelIsCorrectedWhole) {
  // "«ghbdsn " and "ghbdsn —ghbdsn ": the third-level key drops nothing but the keys before it
  // in its own word, so the word typed after it is corrected on its own.
  constexpr std::uint16_t keyOfZ = 6;
  constexpr std::uint16_t keyOfMinus = 27;
  for (const std::uint16_t key : {keyOfZ, keyOfMinus}) {
    Desktop d;
    ASSERT_TRUE(d.monitor->start().ok());
    d.userTypesThirdLevel(key);
    d.userTypes("ghbdsn ");
    auto decisions = d.decisions();
    ASSERT_EQ(decisions.size(), 1u) << key;
    ASSERT_EQ(decisions[0].kind, LiveSession::Decision::Kind::correct) << key;
    EXPECT_EQ(decisions[0].correction.original, "ghbdsn");
    EXPECT_EQ(decisions[0].correction.replacement, "привіт ");

    d.userTypes("ghb");
    d.userTypesThirdLevel(key);
    d.userTypes("ghbdsn ");
    decisions = d.decisions();
    ASSERT_EQ(decisions.size(), 1u) << key;
    ASSERT_EQ(decisions[0].kind, LiveSession::Decision::Kind::correct) << key;
    EXPECT_EQ(decisions[0].correction.original, "ghbdsn") << "the keys before the third-level key are not part of it";
  }
}

TEST(LiveTyping, AWordAfterAClickDoesNotGoWithTheWordsCorrectedBeforeIt) {
  // "ot" after "dsy" is "він ще"; a click between them puts the caret elsewhere, and "ot" alone
  // may well be English.
  for (const bool click : {false, true}) {
    Desktop d;
    ASSERT_TRUE(d.monitor->start().ok());
    d.userTypes("dsy ");
    if (click) d.source.deliver(TapEvent{EventType::leftMouseDown, 900, 0, 0, 0, 0, false, 0});
    d.userTypes("ot ");
    const auto decisions = d.decisions();
    ASSERT_EQ(decisions.size(), 2u) << click;
    EXPECT_EQ(decisions[0].correction.replacement, "він ");
    EXPECT_EQ(decisions[1].kind, click ? LiveSession::Decision::Kind::leave : LiveSession::Decision::Kind::correct)
        << click;
  }
}
